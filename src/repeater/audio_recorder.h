#pragma once
// The parrot's recorder: records and plays back overs for the repeater window and runs the
// programmed recording that the parrot settings window sets up; never shown.
#include "repeater/wave_module.h"
#include "runtime/tool_window.h"

class AudioRecorder : public ToolWindow {
public:
    explicit AudioRecorder(Suite& suite);

    // The recorder's shared state and procedures, one set per suite.
    ModWave modWave;

    // The recording's statistics (the one control of the window that is kept current).
    Ctl<Label> lblStatistics{this, "lblStatistics"};
    Ctl<Timer> Timer2{this, "Timer2"};

    // A new, empty recording from the sound card; returns as soon as it records.
    void Record();
    // Plays the whole recording from its start; returns at once.
    void Play();

    // The general date-and-time format: the clock's date format, a blank, its time format.
    QString generalDate(const QDateTime& when) const;

protected:
    void build() override;
    void onLoad() override;

private:
    void Timer2_Timer();
};
