/*
 * Builds the parrot's settings window and writes each choice straight into the recorder's wave
 * module, which it reaches through the suite. The format options (rate, channels, resolution) are
 * copied from the module at load and then overridden by parrot.ini, and Save writes them back.
 * Recording mode, save mode and the programmed start and stop times live only in the module for
 * the current run. Typed start and stop times are parsed by recogniseDate against the clock's
 * formats and kept in order, with stop after start.
 */
#include "repeater/parrot_settings.h"

#include "repeater/audio_recorder.h"
#include "runtime/vb.h"

namespace {
const QString kFile = QStringLiteral("parrot.ini");
constexpr int kProgramMinutes = 15;
constexpr int kStopAfterStartMinutes = 5;
} // namespace

ModWave& frmSettings::wave() {
    // The module is fetched on each use rather than held, so every handler writes into the one
    // module that the recorder owns.
    return suite().audioRecorder().modWave;
}

void frmSettings::build() {
    setClientSize(6600, 5400);
    Label1.make(120, 120, 3000, 255).setCaption("Record Settings");

    auto& rates = Frame1.make(120, 480, 2040, 2100);
    rates.setCaption("Sample rate (Hz)");
    struct Rate {
        Ctl<OptionButton>& option;
        int hz;
    };
    const Rate rateOptions[] = {{optRate6000, 6000},
                                {optRate8000, 8000},
                                {optRate11025, 11025},
                                {optRate22050, 22050},
                                {optRate44100, 44100}};
    int top = 300;
    // Each handler captures its own rate and control and writes only while its option reads on, so
    // a click that leaves it off changes nothing.
    for (const Rate& r : rateOptions) {
        auto& o = r.option.make(120, top, 1680, 255, &rates);
        o.setCaption(QString::number(r.hz));
        const int hz = r.hz;
        Ctl<OptionButton>* handle = &r.option;
        o.onClick = [this, hz, handle] {
            if ((*handle)->value()) wave().SampleRate = hz;
        };
        // The options are stacked 345 units apart starting at 300: 300, 645, 990, 1335 and 1680.
        top += 345;
    }

    auto& channels = Frame2.make(2280, 480, 2040, 1000);
    channels.setCaption("Channels");
    auto& mono = optMono.make(120, 300, 1680, 255, &channels);
    mono.setCaption("mono");
    mono.onClick = [this] {
        if (optMono->value()) wave().ChannelCount = 1;
    };
    auto& stereo = optStereo.make(120, 645, 1680, 255, &channels);
    stereo.setCaption("stereo");
    stereo.onClick = [this] {
        if (optStereo->value()) wave().ChannelCount = 2;
    };

    auto& resolution = Frame3.make(2280, 1580, 2040, 1000);
    resolution.setCaption("Resolution");
    auto& bits8 = opt8bits.make(120, 300, 1680, 255, &resolution);
    bits8.setCaption("8 bits");
    bits8.onClick = [this] {
        if (opt8bits->value()) wave().BitsPerSample = 8;
    };
    auto& bits16 = opt16bits.make(120, 645, 1680, 255, &resolution);
    bits16.setCaption("16 bits");
    bits16.onClick = [this] {
        if (opt16bits->value()) wave().BitsPerSample = 16;
    };

    auto& mode = Frame6.make(4440, 480, 2040, 1000);
    mode.setCaption("Recoding options");
    auto& manual = optRecordImmediate.make(120, 300, 1800, 255, &mode);
    manual.setCaption("Manual recording");
    manual.setValue(true);
    manual.onClick = [this] {
        if (!optRecordImmediate->value()) return;
        wave().ManualRecording = true;
        // Manual mode hides the times frame, the save frame and lblTimes, which programmed mode
        // shows.
        showProgrammed(false);
    };
    auto& programmed = optRecordProgrammed.make(120, 645, 1800, 255, &mode);
    programmed.setCaption("Programmed recording");
    programmed.onClick = [this] { optRecordProgrammed_Click(); };

    auto& times = frmTimes.make(4440, 1580, 2040, 1000);
    times.setCaption("Enter times");
    // This frame stays hidden until programmed recording is chosen; showProgrammed turns it on
    // together with the save frame and lblTimes.
    times.setVisible(false);
    auto& start = cmdStartTime.make(120, 270, 1800, 315, &times);
    start.setCaption("Start time");
    start.onClick = [this] { cmdStartTime_Click(); };
    auto& stop = cmdStopTime.make(120, 615, 1800, 315, &times);
    stop.setCaption("Stop time");
    stop.onClick = [this] { cmdStopTime_Click(); };

    auto& saving = frmManualAuto.make(4440, 2680, 2040, 1350);
    saving.setCaption("Saving file");
    saving.setVisible(false);
    auto& name = cmdFileName.make(120, 270, 1800, 315, &saving);
    name.setCaption("Filename");
    name.onClick = [this] {
        ModWave& w = wave();
        // The current name is offered as the default answer.
        w.SaveFileName =
            suite().dialogs().inputBox("Filename: ", "Filename for automatic saving", w.SaveFileName);
    };
    auto& manualSave = Option10.make(120, 660, 1800, 255, &saving);
    manualSave.setCaption("Manual");
    manualSave.onClick = [this] {
        if (Option10->value()) wave().AutoSave = false;
    };
    auto& autoSave = Option11.make(120, 990, 1800, 255, &saving);
    autoSave.setCaption("Automatic");
    autoSave.setValue(true);
    autoSave.onClick = [this] {
        if (Option11->value()) wave().AutoSave = true;
    };

    auto& label = lblTimes.make(120, 2700, 4200, 600);
    label.setCaption(" ");
    label.setVisible(false);
    auto& midi = cmdMidi.make(120, 3480, 3000, 375);
    midi.setCaption("Choose midi file to record");
    midi.onClick = [this] { cmdMidi_Click(); };
    auto& ok = cmdOke.make(120, 4680, 1200, 375);
    ok.setCaption("Ok");
    // Ok closes the window without saving; only Save writes parrot.ini.
    ok.onClick = [this] { unload(); };
    auto& save = Command1.make(1440, 4680, 1200, 375);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
    auto& hide = Command2.make(2760, 4680, 1200, 375);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
}

std::vector<Setting> frmSettings::settings() {
    // A value read true selects its option (and runs its handler); one read false turns the
    // option off and changes nothing else.
    auto option = [](const QString& key, const QString& def, Ctl<OptionButton>& o) {
        // The lambdas hold references to the window's own controls, so the list is rebuilt on each
        // call to settings().
        return Setting{key,
                       def,
                       [&o] { return vb::boolText(o->value()); },
                       [&o](const QString& v) {
                           bool on;
                           try {
                               on = vb::toBool(v);
                           } catch (const vb::ConversionError&) {
                               // A value that is not a boolean leaves the option untouched.
                               return;
                           }
                           o->setValue(on);
                       },
                       {}};
    };
    // The defaults pick 44100 Hz, mono and 16 bits; in each group one default is "1" and the rest
    // are "0".
    return {option("optRate44100", "1", optRate44100), option("optRate22050", "0", optRate22050),
            option("optRate11025", "0", optRate11025), option("optRate8000", "0", optRate8000),
            option("optRate6000", "0", optRate6000),   option("optStereo", "0", optStereo),
            option("optMono", "1", optMono),           option("opt8bits", "0", opt8bits),
            option("opt16bits", "1", opt16bits)};
}

void frmSettings::onLoad() {
    setCaption("Parrot Audio Settings");
    ModWave& w = wave();
    const std::pair<Ctl<OptionButton>*, int> rates[] = {{&optRate6000, 6000},
                                                        {&optRate8000, 8000},
                                                        {&optRate11025, 11025},
                                                        {&optRate22050, 22050},
                                                        {&optRate44100, 44100}};
    // The options are set from the module first, so they match what the recorder loaded; a rate
    // that matches none of the five leaves every rate option as it was.
    for (const auto& [option, hz] : rates)
        if (w.SampleRate == hz) (*option)->setValue(true);
    if (w.ChannelCount == 1) optMono->setValue(true);
    if (w.ChannelCount == 2) optStereo->setValue(true);
    if (w.BitsPerSample == 8) opt8bits->setValue(true);
    if (w.BitsPerSample == 16) opt16bits->setValue(true);
    (w.ManualRecording ? optRecordImmediate : optRecordProgrammed)->setValue(true);
    (w.AutoSave ? Option11 : Option10)->setValue(true);
    // parrot.ini is read last, so its stored options win over the module values just copied.
    readSettings(kFile, settings());
}

void frmSettings::SaveData() {
    writeSettings(kFile, settings());
}

void frmSettings::showProgrammed(bool on) {
    frmManualAuto->setVisible(on);
    frmTimes->setVisible(on);
    lblTimes->setVisible(on);
}

void frmSettings::optRecordProgrammed_Click() {
    // The handler acts only when the option turns on.
    if (!optRecordProgrammed->value()) return;
    ModWave& w = wave();
    w.ManualRecording = false;
    showProgrammed(true);
    const QDateTime now = w.now();
    // A start already in the past moves to now plus 15 minutes, with stop 15 minutes after that; a
    // start still in the future keeps its start and stop.
    if (w.ProgStartTime < now) {
        w.ProgStartTime = now.addSecs(kProgramMinutes * 60);
        w.ProgStopTime = w.ProgStartTime.addSecs(kProgramMinutes * 60);
    }
}

QString frmSettings::general(const QDateTime& when) const {
    const Clock& c = suite().clock();
    return when.toString(c.dateFormat + " " + c.timeFormat);
}

std::optional<QDateTime> frmSettings::recogniseDate(const QString& text) const {
    const Clock& c = suite().clock();
    const QString t = text.trimmed();
    QString shortTime = c.timeFormat;
    // The short form drops ":ss" from the time format, for example "hh:mm:ss" becomes "hh:mm", so
    // seconds may be left out.
    shortTime.replace(QLatin1String(":ss"), QString());
    // The full date-and-time forms are tried first, so a text that holds both parts is never read
    // as a date alone.
    for (const QString& f : {c.dateFormat + " " + c.timeFormat, c.dateFormat + " " + shortTime}) {
        const QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid()) return d;
    }
    const QDate date = QDate::fromString(t, c.dateFormat);
    // A date alone means midnight of that day.
    if (date.isValid()) return QDateTime(date, QTime(0, 0));
    // A time alone lies on day zero of the date scale.
    for (const QString& f : {c.timeFormat, shortTime}) {
        const QTime time = QTime::fromString(t, f);
        // Because that day is long past, a time alone is refused as past by the start check and as
        // earlier than start by the stop check.
        if (time.isValid()) return QDateTime(QDate(1899, 12, 30), time);
    }
    return std::nullopt;
}

void frmSettings::cmdStartTime_Click() {
    ModWave& w = wave();
    const QString answer =
        suite().dialogs().inputBox("Enter start time recording", "Start time", general(w.ProgStartTime));
    // An empty answer leaves everything unchanged.
    if (answer.isEmpty()) return;
    const auto when = recogniseDate(answer);
    if (!when) {
        msgBox("The date/time you entered was not valid!");
        return;
    }
    const QDateTime now = w.now();
    // A past time is refused with a message, and the start becomes 15 minutes from now instead of
    // keeping its old value.
    if (*when < now) {
        msgBox("Recording events in the past is not possible...");
        w.ProgStartTime = now.addSecs(kProgramMinutes * 60);
    } else {
        w.ProgStartTime = *when;
    }
    // This keeps stop after start: moving start to 11:00 while stop is 10:30 makes stop 11:15.
    if (w.ProgStopTime < w.ProgStartTime) w.ProgStopTime = w.ProgStartTime.addSecs(kProgramMinutes * 60);
}

void frmSettings::cmdStopTime_Click() {
    ModWave& w = wave();
    // The box proposes the stored stop, or start plus 15 minutes when the stored stop lies before
    // start.
    const QDateTime proposal =
        w.ProgStopTime < w.ProgStartTime ? w.ProgStartTime.addSecs(kProgramMinutes * 60) : w.ProgStopTime;
    const QString answer =
        suite().dialogs().inputBox("Enter stop time recording", "Stop time", general(proposal));
    if (answer.isEmpty()) return;
    const auto when = recogniseDate(answer);
    if (!when) {
        msgBox("The time you entered was not valid!");
        return;
    }
    if (*when < w.ProgStartTime) {
        msgBox("The stop time has to be later then the start time!");
        // A stop before start becomes start plus 5 minutes, so a start of 11:00 gives 11:05; a
        // stop equal to start is accepted.
        w.ProgStopTime = w.ProgStartTime.addSecs(kStopAfterStartMinutes * 60);
    } else {
        w.ProgStopTime = *when;
    }
}

void frmSettings::cmdMidi_Click() {
    const QString chosen = suite().dialogs().openFile("Open", QString(), "Midi file (*.mid*)|*.mid");
    if (chosen.isEmpty()) return;
    // The chosen file is stored after the module's WaveShortPath, not as it was picked; an empty
    // result from the dialog keeps the old name.
    wave().MidiFileName = wave().WaveShortPath(chosen);
}
