// The DTMF slot player: exact code matching in slot order, the hand-over to the engine, the
// volume, the settings file and the reload after the close box.
#include "support/fake_audio.h"
#include "support/fixture.h"

#include "engine/program_files.h"
#include "engine/transmit_engine.h"
#include "players/dtmf_player.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class DtmfPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramFiles::install(ts.suite->paths());
        // As at start-up: the windows the engine's timers read are loaded first.
        for (const char* w : {"Form11", "Form12", "Form20", "Form22", "Form23", "Form24"})
            ts.suite->windowByName(w)->ensureLoaded();
        engine.ensureLoaded();
        engine.AddDelay->setValue(0);
        // Every slot gets a code of its own and a playable file named after it.
        for (int i = 0; i < Form23::kSlots; ++i) {
            p.Code[i]->setText(QString("x%1").arg(i + 1));
            p.File[i]->setText(writeFakeAudio(ts.dataDir.filePath(QString("slot%1.wav").arg(i + 1)), 30));
        }
    }
    FakeAudioSystem& audio() { return static_cast<FakeAudioSystem&>(*ts.audio); }
    // The files handed to the engine so far, as slot numbers ("slot3.wav" -> 3), in order.
    QList<int> handedSlots() {
        QList<int> out;
        for (const auto& player : audio().players()) {
            const QString name = QFileInfo(player->path).completeBaseName();
            if (name.startsWith("slot")) out << name.mid(4).toInt();
        }
        return out;
    }

    TestSuite ts;
    Form23& p = ts.suite->form23();
    Form1& engine = ts.suite->form1();
};

} // namespace

TEST_F(DtmfPlayerTest, EverySlotWhoseCodeIsExactlyTheStringIsHandedOverInSlotOrder) {
    p.Code[0]->setText("12");
    p.Code[1]->setText("a");
    p.Code[2]->setText("55");
    p.Code[6]->setText("55");
    p.Code[9]->setText(" 12");
    struct Case {
        const char* digits;
        QList<int> handed;
    };
    const Case cases[] = {
        {"12", {1}}, {"123", {}}, {"1", {}},     {" 12", {10}},  {"12 ", {}},
        {"a", {2}},  {"A", {}},   {"x20", {20}}, {"55", {3, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        const qsizetype before = handedSlots().size();
        ts.node.dtmf(c.digits);
        EXPECT_EQ(handedSlots().mid(before), c.handed);
    }
    // With two slots on one code, the later slot's file is the one that plays on.
    EXPECT_EQ(engine.txtFile->text(), p.File[6]->text());
    EXPECT_TRUE(audio().last()->running);
    EXPECT_TRUE(audio().players()[audio().players().size() - 2]->released);
}

TEST_F(DtmfPlayerTest, AnEmptyCodeAnswersOnlyAnEmptyStringAndAnEmptyFileGoesToTheEngineAsItIs) {
    p.Code[4]->setText("");
    p.File[4]->setText("");
    ts.node.dtmf("5");
    EXPECT_TRUE(ts.dialogs.shown().empty());
    // The engine asks for a file, as it does for any empty name; cancelling plays nothing.
    ts.dialogs.queue("");
    ts.node.dtmf("");
    ASSERT_FALSE(ts.dialogs.shown().empty());
    EXPECT_EQ(ts.dialogs.shown()[0].kind, ScriptedDialogs::Shown::File);
    EXPECT_EQ(engine.txtFile->text(), "");
}

TEST_F(DtmfPlayerTest, PlayButtonsAndKeyedCodesPlayAtThisWindowsVolumeAndStopPlayStopsTheEngine) {
    p.V1->setValue(-1540);
    EXPECT_EQ(p.VolSet->text(), "-1540");
    EXPECT_EQ(engine.V1->value(), -1540);
    engine.V1->setValue(0); // another window changed the engine's volume
    p.Play[3]->click();
    EXPECT_EQ(handedSlots(), QList<int>{4});
    EXPECT_EQ(engine.V1->value(), -1540);
    EXPECT_EQ(audio().last()->volume, -1540);
    ts.advance(100);
    EXPECT_TRUE(ts.node.ptt);

    // An edit of a code answers at once, without saving.
    p.Code[3]->setText("77");
    ts.node.dtmf("77");
    EXPECT_EQ(handedSlots(), (QList<int>{4, 4}));

    p.Command1->click();
    EXPECT_EQ(engine.Label2->caption(), "0");
    EXPECT_TRUE(audio().last()->released);
    ts.advance(100);
    EXPECT_FALSE(ts.node.ptt);
}

TEST_F(DtmfPlayerTest, FileButtonsFillTheirOwnSlotAndAnEmptyChoiceChangesNothing) {
    ts.dialogs.queue("C:\\Sounds\\net.mp3");
    p.Pick[7]->click();
    EXPECT_EQ(p.File[7]->text(), "C:\\Sounds\\net.mp3");
    const QString before = p.File[8]->text();
    ts.dialogs.queue("");
    p.Pick[8]->click();
    EXPECT_EQ(p.File[8]->text(), before);
    ASSERT_EQ(ts.dialogs.shown().size(), 3u);
    EXPECT_EQ(ts.dialogs.shown()[1].text, before) << "the dialog starts from the slot's file";
    EXPECT_EQ(ts.dialogs.shown()[2].title, "Error No File selected");
    EXPECT_TRUE(audio().players().empty()) << "choosing a file plays nothing";
}

TEST(DtmfPlayerSettings, TheLoadTakesTheStoredVolumeIntoTheSliderAndEngine) {
    struct Case {
        const char* stored; // nullptr: no settings file
        int slider;
        int engineVolume; // the engine's V1 after the load (its own -1540 when untouched)
    };
    const Case cases[] = {
        {nullptr, 0, -1540},     {"-1540", -1540, -1540}, {"0", 0, -1540},     {"abc", 0, -1540},
        {"-5000", -3000, -3000}, {"250", 0, -1540},       {"-12.6", -13, -13}, {"", 0, -1540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no file)");
        TestSuite ts;
        if (c.stored) ts.writeSettings("tonquilaidMP3.ini", QString("[SETTINGS]\nVOLSET=%1\n").arg(c.stored));
        Form23& p = ts.suite->form23();
        p.ensureLoaded();
        EXPECT_EQ(p.V1->value(), c.slider);
        EXPECT_EQ(p.VolSet->text(), QString::number(c.slider)) << "the box holds what the slider holds";
        EXPECT_EQ(ts.suite->form1().V1->value(), c.engineVolume);
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(ts.node.actions("Form23"), QStringList{"SetPtt false"});
    }
}

TEST(DtmfPlayerSettings, SaveWritesTheFortyThreeKeysInOrderAndTheReloadAfterTheCloseBoxReadsThem) {
    TestSuite ts;
    Form23& p = ts.suite->form23();
    p.ensureLoaded();
    p.Code[0]->setText("12");
    p.File[0]->setText("C:\\Sounds\\one.wav");
    p.Code[19]->setText("*9");
    p.V1->setValue(-300);
    p.Command5->click();

    QStringList keys;
    for (const QString& line : ts.settingsText("tonquilaidMP3.ini").split('\n', Qt::SkipEmptyParts))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    QStringList expected{"VOLSET", "TEXT43", "TEXT42", "TEXT41"};
    for (int n = 4; n <= 20; ++n)
        expected << QString("TEXT%1").arg(n);
    for (int n = 21; n <= 40; ++n)
        expected << QString("TEXT%1").arg(n);
    expected << "LEFT"
             << "TOP";
    EXPECT_EQ(keys, expected);

    // Unsaved edits are lost with the close box; the engine's next painting tick loads the window
    // again, hidden, and it answers with the slots as last saved.
    p.Code[0]->setText("99");
    p.closeBox();
    EXPECT_FALSE(p.isLoaded());
    ts.suite->form1().ensureLoaded();
    ts.advance(50);
    EXPECT_TRUE(p.isLoaded());
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.Code[0].peek()->text(), "12");
    EXPECT_EQ(p.Code[19].peek()->text(), "*9");
    EXPECT_EQ(p.File[0].peek()->text(), "C:\\Sounds\\one.wav");
    EXPECT_EQ(p.V1.peek()->value(), -300);
    ts.node.dtmf("12");
    EXPECT_EQ(ts.suite->form1().txtFile->text(), "C:\\Sounds\\one.wav");
}
