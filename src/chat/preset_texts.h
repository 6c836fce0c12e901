#pragma once
// Preset chat texts.
#include "chat/chat_box.h"
#include "host/host_window.h"

#include <memory>
#include <vector>

class Form116 : public HostWindow {
public:
    explicit Form116(Suite& suite) : HostWindow(suite, "Form116") {}

    // Text1 ... Text20 (Text[0] is Text1) and Command1 ... Command22 (Command[0] is Command1;
    // Command11 is "Hide" and Command12 "Save").
    CtlRow<TextBox, 20> Text = makeCtlRow<TextBox, 20>(this, "Text");
    CtlRow<CommandButton, 22> Command = makeCtlRow<CommandButton, 22>(this, "Command");
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<Frame> Frame2{this, "Frame2"};

    void SaveData();

    // The box that Send button `button` (1 to 22, not 11 or 12) says; 0 for none.
    static int boxOfButton(int button);

protected:
    void build() override;
    void onLoad() override;

private:
    std::vector<Setting> settings();
    void sendPreset(int box);
};
