#pragma once
// Internet links, the callsign look-up and the translator, around an embedded web browser.
#include "host/host_window.h"
#include "main/resize_helper.h"

#include <memory>

class QObject;

class Form99 : public HostWindow {
public:
    explicit Form99(Suite& suite);
    ~Form99() override;

    static constexpr int kRows = 10;
    Ctl<Frame> PicFrame{this, "PicFrame"};
    Ctl<WebBrowser> WebBrowser1{this, "WebBrowser1"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<Label> Label1{this, "Label1"};
    // Text[k - 1] is Textk: Text1 the look-up callsign, Text2..Text11 the addresses, Text12..Text21
    // their comments.
    CtlRow<TextBox, 21> Text = makeCtlRow<TextBox, 21>(this, "Text");
    Ctl<CommandButton> Command1{this, "Command1"};
    Ctl<CommandButton> Command2{this, "Command2"};
    Ctl<CommandButton> Command3{this, "Command3"};
    Ctl<CommandButton> Command4{this, "Command4"};
    Ctl<CommandButton> Command5{this, "Command5"};
    Ctl<CommandButton> Command6{this, "Command6"};
    Ctl<CommandButton> Command7{this, "Command7"};
    Ctl<CommandButton> Command8{this, "Command8"};
    Ctl<CommandButton> Command9{this, "Command9"};
    Ctl<CommandButton> Command10{this, "Command10"};
    Ctl<CommandButton> Command11{this, "Command11"};
    Ctl<CommandButton> Command12{this, "Command12"};
    Ctl<CommandButton> Command13{this, "Command13"};
    Ctl<CommandButton> Command14{this, "Command14"};
    Ctl<CommandButton> Command15{this, "Command15"};
    Ctl<CommandButton> Command16{this, "Command16"};
    Ctl<CommandButton> Command17{this, "Command17"};
    Ctl<CommandButton> Command18{this, "Command18"};
    Ctl<Frame> Frame9{this, "Frame9"};
    Ctl<Label> Label2{this, "Label2"};
    Ctl<Frame> Frame8{this, "Frame8"};

    // The address box, comment box and "/" button of row 1..10.
    Ctl<TextBox>& address(int row) { return Text[row]; }
    Ctl<TextBox>& comment(int row) { return Text[row + 10]; }
    Ctl<CommandButton>& goButton(int row);

    // Keeps the controls in proportion to the window; lives with the instance.
    clsResize resizer;

    void SaveData2();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;
    void EchoLink_connected(const QString& callsign, const QString& name, const QString& extra) override;

private:
    std::vector<Setting> settings();
    // Opens a page in the window's browser; a page that cannot be opened shows nothing.
    void open(const QString& address);
    std::unique_ptr<QObject> resizeWatch_;
};
