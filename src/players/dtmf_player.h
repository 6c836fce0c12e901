#pragma once
// The DTMF slot player: twenty slots of a code and an audio file. A radio user keys a slot's
// code and the transmit engine puts its file on the air. The forty boxes are the slots' only
// copy: an edit answers the next digit string at once, a save carries it over a restart.
#include "host/host_window.h"

#include <array>

class Form23 : public HostWindow {
public:
    static constexpr int kSlots = 20;

    explicit Form23(Suite& suite) : HostWindow(suite, "Form23") {}

    // Slot n (1 to 20) is element n - 1 of each row; the controls' names follow no numbering.
    CtlRow<TextBox, kSlots> Code = makeCtlRow<TextBox>(
        this,
        std::array<const char*, kSlots>{"Text43", "Text42", "Text41", "Text4",  "Text5",  "Text6",  "Text7",
                                        "Text8",  "Text9",  "Text10", "Text11", "Text12", "Text13", "Text14",
                                        "Text15", "Text16", "Text17", "Text18", "Text19", "Text20"});
    CtlRow<TextBox, kSlots> File = makeCtlRow<TextBox>(
        this,
        std::array<const char*, kSlots>{"Text21", "Text22", "Text23", "Text24", "Text25", "Text26", "Text27",
                                        "Text28", "Text29", "Text30", "Text31", "Text32", "Text33", "Text34",
                                        "Text35", "Text36", "Text37", "Text38", "Text39", "Text40"});
    CtlRow<CommandButton, kSlots> Play = makeCtlRow<CommandButton>(
        this, std::array<const char*, kSlots>{
                  "Command29", "Command28", "Command27", "Command26", "Command25", "Command24", "Command7",
                  "Command8",  "Command9",  "Command10", "Command6",  "Command12", "Command13", "Command14",
                  "Command15", "Command16", "Command17", "Command18", "Command19", "Command20"});
    CtlRow<CommandButton, kSlots> Pick = makeCtlRow<CommandButton>(
        this, std::array<const char*, kSlots>{
                  "Command30", "Command31", "Command32", "Command33", "Command34", "Command35", "Command36",
                  "Command37", "Command38", "Command39", "Command40", "Command41", "Command42", "Command43",
                  "Command44", "Command45", "Command46", "Command47", "Command48", "Command49"});

    // Painted by the transmit engine from the host's transmitter state.
    Ctl<Label> PTT{this, "PTT"};
    // The volume of this window's plays (the engine's scale, -3000 to 0) and its text, which
    // every play reads; the box lies below the visible area.
    Ctl<Slider> V1{this, "V1"};
    Ctl<TextBox> VolSet{this, "VolSet"};
    Ctl<CommandButton> Command1{this, "Command1"};       // "Stop Play"
    Ctl<CommandButton> Command5{this, "Command5"};       // "Save"
    Ctl<CommandButton> SaveAndExit{this, "SaveAndExit"}; // "Hide"
    Ctl<Label> Label15{this, "Label15"}, Label14{this, "Label14"};
    Ctl<Label> Label6{this, "Label6"}, Label7{this, "Label7"}, Label5{this, "Label5"};

    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    void EchoLink_DTMFString(const QString& digits) override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings();
    // Hands slot `slot` (0-based) to the engine: its file, the play, this window's volume.
    void playSlot(int slot);
    void V1_Change();
};
