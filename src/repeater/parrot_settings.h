#pragma once
// The parrot's audio settings window: the recording format (kept in parrot.ini) and the
// programmed recording (for the run only).
#include "runtime/tool_window.h"

#include <QDateTime>
#include <optional>

class ModWave;

class frmSettings : public ToolWindow {
public:
    explicit frmSettings(Suite& suite) : ToolWindow(suite, "frmSettings") {}

    Ctl<Label> Label1{this, "Label1"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<OptionButton> optRate6000{this, "optRate6000"};
    Ctl<OptionButton> optRate8000{this, "optRate8000"};
    Ctl<OptionButton> optRate11025{this, "optRate11025"};
    Ctl<OptionButton> optRate22050{this, "optRate22050"};
    Ctl<OptionButton> optRate44100{this, "optRate44100"};
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<OptionButton> optMono{this, "optMono"};
    Ctl<OptionButton> optStereo{this, "optStereo"};
    Ctl<Frame> Frame3{this, "Frame3"};
    Ctl<OptionButton> opt8bits{this, "opt8bits"};
    Ctl<OptionButton> opt16bits{this, "opt16bits"};
    Ctl<Frame> Frame6{this, "Frame6"};
    Ctl<OptionButton> optRecordImmediate{this, "optRecordImmediate"};
    Ctl<OptionButton> optRecordProgrammed{this, "optRecordProgrammed"};
    Ctl<Frame> frmTimes{this, "frmTimes"};
    Ctl<CommandButton> cmdStartTime{this, "cmdStartTime"};
    Ctl<CommandButton> cmdStopTime{this, "cmdStopTime"};
    Ctl<Frame> frmManualAuto{this, "frmManualAuto"};
    Ctl<CommandButton> cmdFileName{this, "cmdFileName"};
    Ctl<OptionButton> Option10{this, "Option10"}; // Manual
    Ctl<OptionButton> Option11{this, "Option11"}; // Automatic
    Ctl<Label> lblTimes{this, "lblTimes"};
    Ctl<CommandButton> cmdMidi{this, "cmdMidi"};
    Ctl<CommandButton> cmdOke{this, "cmdOke"};
    Ctl<CommandButton> Command1{this, "Command1"}; // Save
    Ctl<CommandButton> Command2{this, "Command2"}; // Hide

    void SaveData();

    // The clock's date recognition: its general form (seconds optional), a date alone, or a
    // time alone (on day zero, so in the past).
    std::optional<QDateTime> recogniseDate(const QString& text) const;

protected:
    void build() override;
    void onLoad() override;

private:
    ModWave& wave();
    std::vector<Setting> settings();
    void showProgrammed(bool on);
    void optRecordProgrammed_Click();
    void cmdStartTime_Click();
    void cmdStopTime_Click();
    void cmdMidi_Click();
    QString general(const QDateTime& when) const;
};
