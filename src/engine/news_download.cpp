#include "engine/news_download.h"

#include "net/network.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QWidget>

#include <memory>

namespace {
const QString kFile = QStringLiteral("breviskd.ini");
const QString kCloseMark = QStringLiteral("CLOSEAPP");
const QString kDownloadThisFile = QStringLiteral("Download This File");
const QString kAddressTip = QStringLiteral("Enter the URL for your Audio File.  ( No FTP Site Downloads)");
// Reserved example addresses: a sysop replaces them with the bulletins' real addresses.
const QString kDefaultUrl11 = QStringLiteral("ftp://ftp.example.com/pub/news/newscast.mp3");
const QString kDefaultUrl33 = QStringLiteral("http://www.example.com/news/bulletin1.mp3");
const QString kDefaultText1 = QStringLiteral("http://www.example.com/news/bulletin4.mp3");
const QString kWeatherUrl = QStringLiteral("http://www.example.org/weather/forecast.mp3");
// A block is what has arrived, up to 64 KiB: on a fast line the per-block steps (a pass of the
// event loop, the count, the progress display) would otherwise cost more than the transfer.
constexpr qint64 kBlock = 64 * 1024;
// A read waits for at least this much while the transfer goes on, so a shorter block is the end
// of the data: the last block, the final empty read or a failed read.
constexpr qint64 kShortBlock = 512;
// A screen shows a new picture once a frame.
constexpr qint64 kFrameMs = 16;
// The file a transfer writes stands beside the news file (where a link there points) as NAME +
// this + six letters or digits, and is renamed over it on success; earlier versions wrote
// NAME.part.
const StagedFile::Naming kFetchNaming{QStringLiteral(".tarvelo-fetch-"), QStringLiteral(".part")};

// "###0.0": at least one digit before the point, exactly one after it.
QString oneDecimal(double v) {
    return QString::number(v, 'f', 1);
}

QString savedAs(int n) {
    return QStringLiteral("\"C:\\News%1.mp3\"").arg(n);
}
} // namespace

void Form13::build() {
    setClientSize(7995, 7425);
    auto& tabs = SSTab1.make(0, 0, 7995, 7425);
    Control* page = tabs.addTab("Downloads");

    Label2.make(120, 60, 2400, 285, page).setCaption("Stand By");
    lblData.make(0, 2640, 60, 2400, 285, page);
    ShowTime2.make(6480, 60, 1300, 285, page).setCaption("00:00:00");

    auto fileRow = [&](Ctl<Frame>& frame, Control* in, int left, int top, const QString& caption,
                       NewsFile f) {
        auto& fr = frame.make(left, top, 7440, 1000, in);
        fr.setCaption(caption);
        auto& check = f.check->make(120, 240, 3000, 285, &fr);
        check.setCaption(kDownloadThisFile);
        check.setToolTip("Tick to Enable Read URL");
        f.address->make(120, 580, 6480, 315, &fr).setToolTip(kAddressTip);
        auto& button = f.button->make(6660, 580, 660, 315, &fr);
        button.setCaption("URL");
        button.setToolTip("Test and load URL");
    };
    auto dayRow = [&](std::array<Ctl<CheckBox>*, 7> days, Control* in) {
        static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
        for (int i = 0; i < 7; ++i)
            days[size_t(i)]->make(120 + i * 800, 400, 780, 285, in).setCaption(names[i]);
    };
    auto timeBox = [&](Ctl<TextBox>& box, int left, int top, Control* in) {
        auto& b = box.make(left, top, 500, 315, in);
        b.setMaxLength(2);
        if (auto* line = qobject_cast<QLineEdit*>(b.widget())) line->setAlignment(Qt::AlignCenter);
    };

    auto& f2 = Frame2.make(120, 400, 7700, 3500, page);
    f2.setCaption("Files 1 && 2");
    fileRow(Frame8, &f2, 120, 240, "Audio File 1   -  mp3  - Will Be Saved As " + savedAs(1), files_[0]);
    fileRow(Frame13, &f2, 120, 1260, "Audio File 2   -  mp3  - Will Be Saved As " + savedAs(2), files_[1]);
    txtURL22.peek()->setText("Text6");
    Line1.make(120, 2300, 7440, 15, &f2);
    auto& f5 = Frame5.make(120, 2360, 5760, 1060, &f2);
    f5.setCaption("Scheduled Day and Time for URL Downloads    ( Files 1 and 2 )");
    dayRow({&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, &f5);
    auto& f18 = Frame18.make(6000, 2360, 1560, 1060, &f2);
    f18.setCaption("Hour : Mins");
    timeBox(Hour, 180, 480, &f18);
    timeBox(Mins, 840, 480, &f18);

    auto& f3 = Frame3.make(120, 3960, 7700, 2400, page);
    f3.setCaption("File 3");
    fileRow(Frame14, &f3, 120, 240, "Audio File 3   -  mp3  - Will Be Saved As " + savedAs(3), files_[2]);
    auto& f15 = Frame15x.make(120, 1300, 5760, 1000, &f3);
    f15.setCaption("Scheduled Day and Time for  FTP  Downloads    ( File 3 ) ");
    dayRow({&Sunx, &Monx, &Tuex, &Wedx, &Thurx, &Frix, &Satx}, &f15);
    Frame18x.make(6000, 1300, 1560, 500, &f3).setCaption("Hour : Mins");
    timeBox(Hourx, 6180, 1860, &f3);
    timeBox(Minsx, 6840, 1860, &f3);

    auto& save = Command5.make(120, 6420, 1800, 375, page);
    save.setCaption("Save Changes");
    save.setToolTip("Save Your Data");
    auto& hide = Command2.make(5880, 6420, 1800, 375, page);
    hide.setCaption("Hide");
    hide.setToolTip("Hide this screen");

    // Beyond the client area: never shown, still working.
    fileRow(Frame1, nullptr, 8400, 0, "2nd Audio File  -  mp3  - Will Be Saved As " + savedAs(4), files_[3]);
    auto& cancel = cmdCancel.make(8400, 1200, 1200, 375);
    cancel.setCaption("Cancel");
    cancel.setEnabled(false);
    cmdGo.make(9720, 1200, 1200, 375).setCaption("Connect");
    txtURL.make(8400, 1700, 6000, 315).setText(kWeatherUrl);
    txtPercent.make(8400, 2200, 3000, 285);
    Percent.make(8400, 2200, 0, 285);
    Percent.peek()->setBackColor(0x800000); // dark blue over the bordered label
    lblData.make(1, 8400, 2600, 2400, 285).setCaption("Average");
    lblData.make(2, 8400, 3000, 2400, 285).setCaption("Time Left");

    for (int n = 1; n <= 4; ++n)
        newsFile(n).button->peek()->onClick = [this, n] { fetchButton(n); };
    cancel.onClick = [this] { CancelRequested = true; };
    cmdGo.peek()->onClick = [this] { cmdGo_Click(); };
    save.onClick = [this] { SaveData(); };
    hide.onClick = [this] { Hide(); };

    makeTimers({{&Beacon4, 1000, [this] { Beacon4_Timer(); }},
                {&tmrSpeedTest, 1000, [this] { tmrSpeedTest_Timer(); }}});
}

std::vector<Setting> Form13::settings() {
    std::vector<Setting> t;
    addWeekdaySettings(t, {&Sunx, &Monx, &Tuex, &Wedx, &Thurx, &Frix, &Satx}, {{&Hourx, &Minsx}}, "x");
    addWeekdaySettings(t, {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, {{&Hour, &Mins}});
    const std::vector<Setting> rest = {textSetting("TXTURL11", kDefaultUrl11, txtURL11),
                                       textSetting("TXTURL22", "Enter Your URL here", txtURL22),
                                       textSetting("TXTURL33", kDefaultUrl33, txtURL33),
                                       checkSetting("CHECK1", "0", Check1),
                                       checkSetting("CHECK2", "0", Check2),
                                       checkSetting("CHECK3", "0", Check3),
                                       checkSetting("CHECK4", "0", Check4),
                                       textSetting("TEXT1", kDefaultText1, Text1),
                                       leftSetting(),
                                       topSetting()};
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

void Form13::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   MP3 Downloader"));
    readSettings(kFile, settings(), 256);
    // What a copy killed while it fetched left goes at the next start, as at the next fetch of
    // that file; another copy's fetch under way keeps its own.
    for (const NewsFile& f : files_)
        StagedFile::removeLeftovers(suite().paths().local(f.local), kFetchNaming);
    // A copy that ends while it fetches (a stop signal, the node closing) leaves no partial file.
    suite().addReleaseStep(QStringLiteral("Form13 partial file"), [this] {
        if (fetching_) fetching_->discard();
    });
    suite().oleWaits = {0, 0, false};
    speedTestTag_.clear();
    percentShown_ = -1;
}

void Form13::onUnload() {
    // The schedules stop with the window; a run that waited for a transfer goes with them.
    pendingA_ = pendingB_ = false;
}

void Form13::SaveData() {
    writeSettings(kFile, settings());
}

// ---- schedule and runs -----------------------------------------------------------------------

void Form13::Beacon4_Timer() {
    const Clock& clock = suite().clock();
    skipFailing([&] { ShowTime2->setCaption(clock.timeText()); });
    // Both times are taken from their boxes before either schedule acts: a run lets the user
    // edit the boxes meanwhile.
    QString timeA, timeB;
    skipFailing([&] { timeA = Hour->text() + ":" + Mins->text() + ":00"; });
    skipFailing([&] { timeB = Hourx->text() + ":" + Minsx->text() + ":00"; });
    const std::array<Ctl<CheckBox>*, 7> daysA{&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat};
    const std::array<Ctl<CheckBox>*, 7> daysB{&Sunx, &Monx, &Tuex, &Wedx, &Thurx, &Frix, &Satx};
    auto due = [&](SecondLatch& latch, const std::array<Ctl<CheckBox>*, 7>& days, const QString& time) {
        return latch.fire(clock, [&](const QString& timeText, const QDate& date) {
            return timeText == time &&
                   (*days[size_t(WeekdaySchedule::weekdayNumber(date) - 1)])->value() == 1;
        });
    };

    // Both schedules are asked before either runs: a run holds this tick up for as long as its
    // transfers take, and a schedule due meanwhile waits for it rather than being passed over.
    skipFailing([&] {
        if (due(latchA_, daysA, timeA)) pendingA_ = true;
    });
    skipFailing([&] {
        if (due(latchB_, daysB, timeB)) pendingB_ = true;
    });
    // A window closed during a run unloads once the run has ended; a run waiting then goes with it.
    const auto run = [&](bool& pending, void (Form13::*files)()) {
        skipFailing([&] {
            if (!pending || TransferRunning || speedTestTag_ == kCloseMark) return;
            pending = false;
            latchA_.ownerBusy();
            latchB_.ownerBusy();
            (this->*files)();
        });
    };
    run(pendingA_, &Form13::GetURL2);
    run(pendingB_, &Form13::GetURL);
}

void Form13::GetURL2() {
    runFiles({1, 2}, true);
}

void Form13::GetURL() {
    runFiles({3, 4}, true);
}

void Form13::fetchButton(int n) {
    runFiles({n}, false);
}

void Form13::runFiles(std::initializer_list<int> files, bool consultCheck) {
    if (TransferRunning) return; // one transfer at a time: a fetch meanwhile is refused whole
    CancelRequested = false;
    Label2->setCaption("Downloading");
    for (int n = 1; n <= 4; ++n)
        (*newsFile(n).button)->setEnabled(false);
    cmdCancel->setEnabled(true);
    for (int n : files) {
        const NewsFile& f = newsFile(n);
        if (consultCheck && (*f.check)->value() != 1) continue;
        // A cancel ends the run: the files after it keep their old copies.
        if (CancelRequested) break;
        (*f.check)->setCaption("Downloading File ");
        const bool ok = DownloadAFile(f.local, (*f.address)->text(), true);
        (*f.check)->setCaption(attemptCaption(ok));
    }
    cmdCancel->setEnabled(false);
    for (int n = 1; n <= 4; ++n)
        (*newsFile(n).button)->setEnabled(true);
    Label2->setCaption("Stand By");
    lblData(0)->setCaption(QString());
}

QString Form13::attemptCaption(bool ok) const {
    const Clock& clock = suite().clock();
    return (ok ? QStringLiteral("Download Complete  ") : QStringLiteral("Download Failed  ")) +
           clock.dateText() + " at " + clock.timeText();
}

void Form13::cmdGo_Click() {
    if (TransferRunning) return;
    CancelRequested = false;
    cmdGo->setEnabled(false);
    cmdCancel->setEnabled(true);
    DownloadAFile("C:\\News4.mp3", txtURL->text(), true);
    cmdCancel->setEnabled(false);
    cmdGo->setEnabled(true);
}

// ---- the transfer ----------------------------------------------------------------------------

bool Form13::Fexist(const QString& strFile) {
    const QFileInfo info(suite().paths().local(strFile));
    return info.exists() && !info.isDir();
}

qint64 Form13::ProbeSize(const QString& address) {
    return suite().network().probeSize(address);
}

bool Form13::DownloadAFile(const QString& sFileName, const QString& sURLfrom, bool bProgressBar) {
    if (TransferRunning) return false;
    TransferRunning = true;
    std::unique_ptr<NetReader> reader;
    std::unique_ptr<StagedFile> part;
    // A cancel or a local-file failure: everything closed, nothing partial left behind.
    auto cleanUp = [&] {
        paintHeldKilobytes();
        if (reader) reader->close();
        if (part) part->discard();
        TransferRunning = false;
        return false;
    };
    auto finish = [&](bool result) {
        paintHeldKilobytes();
        TransferRunning = false;
        skipFailing([&] { tmrSpeedTest->setEnabled(false); });
        return result;
    };

    const QString lower = sURLfrom.toLower();
    if (!lower.startsWith("ftp://") && !lower.startsWith("http://")) return finish(false);
    if (CancelRequested) return cleanUp();

    const QString local = suite().paths().local(sFileName);
    // The caption says only "Download Failed": why the file could not be written goes to the
    // sysop's log.
    QString why;
    const auto tell = [&] {
        qWarning().noquote() << "tarvelo:" << local + ":"
                             << "the fetched file cannot be written:" << why;
    };
    const auto notWritten = [&] {
        tell();
        return cleanUp();
    };
    // What a copy killed while it fetched this file left goes; the partial file of another copy
    // that fetches it now (two nodes sharing the data folder) is its own and stays.
    StagedFile::removeLeftovers(local, kFetchNaming);
    // Last week's news must not play again: an accepted address removes the old copy first. A
    // link the sysop put at the news name stays: its file goes, and the new one comes where it
    // points. Only a regular file goes; a FIFO or a device there ends the fetch. The new copy is
    // the old one again for whoever may use it (its owner, group, permissions, ACL).
    StagedFile::Attributes removed;
    if (!StagedFile::removeFinalFile(local, &why, &removed)) return notWritten();

    closeMarkedThisTransfer_ = false;
    const qint64 expectedAtProbe = ProbeSize(sURLfrom);
    qint64 expected = expectedAtProbe;
    // The size replaces a close mark left from before this transfer; a close made while the probe
    // waited is a close of this transfer, and its mark stays.
    if (!closeMarkedThisTransfer_) speedTestTag_ = QString::number(expected);

    reader = suite().network().open(sURLfrom);
    if (CancelRequested) return cleanUp();
    if (!reader) return finish(false);

    QDir().mkpath(QFileInfo(local).absolutePath()); // a fresh data folder has no drive yet
    part = std::make_unique<StagedFile>(local, kFetchNaming);
    part->inheritFrom(std::move(removed));
    if (!part->create(&why)) return notWritten();
    fetching_ = part.get();
    const auto forget = qScopeGuard([this] { fetching_ = nullptr; });
    qint64 received = 0;
    const auto block = std::make_unique_for_overwrite<char[]>(size_t(kBlock));
    for (bool more = true; more;) {
        suite().pumpEvents();
        if (CancelRequested) return cleanUp();
        skipFailing([&] { tmrSpeedTest->setEnabled(true); });
        const qint64 got = reader->read(block.get(), kBlock, kShortBlock);
        received += std::max<qint64>(got, 0);
        if (got < kShortBlock) expected = received;
        if (bProgressBar) ProgressBar(expected, received);
        // The progress step passes through the event loop, where a cancel may have come.
        if (got > 0) {
            if (!part->write(block.get(), got, &why)) return notWritten();
        } else {
            more = false;
        }
    }
    const TransferOutcome outcome = reader->outcome();
    reader->close();
    // Only this copy's own whole file takes the name, and only once it is on the disk: a crash
    // never leaves a short bulletin under it. Whoever's whole file has the name meanwhile (another
    // copy's fetch of the same bulletin) is replaced in one step, never removed first.
    const bool ok = outcome.complete() && part->sync(&why) &&
                    part->putInPlace(StagedFile::Put::Replace, &why) == StagedFile::Placed::Yes;
    if (outcome.complete() && !ok) tell();
    part->discard();
    return finish(ok);
}

void Form13::setLabelNow(Label& label, const QString& text) {
    if (label.caption() == text) return;
    label.setCaption(text);
    if (label.widget()) label.widget()->repaint();
}

// A fast line brings blocks far more often than a screen shows a new picture, and painting the
// kilobyte label for each would cost more than the block's transfer. While a transfer runs, the
// caption follows every block and the label is painted at once when a frame has passed since its
// last paint; a caption left unpainted is painted when the transfer ends.
void Form13::showKilobytes(const QString& text) {
    Label& label = *lblData(0);
    if (label.caption() == text) return;
    QWidget* widget = label.widget();
    const bool paint =
        !TransferRunning || !kilobytesPainted_.isValid() || kilobytesPainted_.elapsed() >= kFrameMs;
    if (widget && !paint && !kilobytesHeld_) {
        widget->setUpdatesEnabled(false);
        kilobytesHeld_ = widget;
    }
    label.setCaption(text);
    if (!paint) return;
    if (kilobytesHeld_) kilobytesHeld_->setUpdatesEnabled(true);
    kilobytesHeld_ = nullptr;
    if (widget) widget->repaint();
    kilobytesPainted_.start();
}

void Form13::paintHeldKilobytes() {
    if (!kilobytesHeld_) return;
    kilobytesHeld_->setUpdatesEnabled(true);
    kilobytesHeld_->repaint();
    kilobytesHeld_ = nullptr;
}

void Form13::ProgressBar(qint64 lSize, qint64 lDone) {
    if (lDone == 0) return;
    BytesDone = lDone;
    skipFailing([&] {
        const int pct = lSize > 0 ? int(std::min<qint64>(100, lDone * 100 / lSize)) : 0;
        if (pct != percentShown_) {
            percentShown_ = pct;
            setLabelNow(*Percent, QString::number(pct) + " %");
            Percent->place(8400, 2200, 3000 * pct / 100, 285);
            if (Percent->widget()) Percent->widget()->repaint();
        }
    });
    skipFailing([&] { showKilobytes(oneDecimal(double(lDone) / 1000.0) + " Kb "); });
    suite().pumpEvents();
}

void Form13::tmrSpeedTest_Timer() {
    if (speedTestTag_ == kCloseMark) {
        if (!TransferRunning) unload();
        return;
    }
    skipFailing([&] {
        const qint64 difference = BytesDone - BytesAtLastTick;
        if (difference > 0) {
            const QString text = "Average : " + oneDecimal(double(difference) / 1024.0) + " / Kbps";
            setLabelNow(*lblData(1), text);
            setLabelNow(*lblData(2), text);
        }
    });
    BytesAtLastTick = BytesDone;
}

// ---- closing ---------------------------------------------------------------------------------

bool Form13::onCloseBox() {
    if (!TransferRunning) return true;
    Hide();
    CancelRequested = true;
    closeMarkedThisTransfer_ = true;
    speedTestTag_ = kCloseMark;
    tmrSpeedTest->setInterval(500);
    tmrSpeedTest->setEnabled(true);
    return false;
}

void Form13::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    endProgram();
}
