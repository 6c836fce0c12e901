/*
 * Declares the About window as a HostWindow whose controls are fields, each registered under its
 * name when constructed; build() places them and onLoad() fills in the captions.
 */
#pragma once
// The About window: the product's title line and the maker's details.
#include "host/host_window.h"

class Form14 : public HostWindow {
public:
    explicit Form14(Suite& suite) : HostWindow(suite, "Form14") {}
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<Label> Label6{this, "Label6"};
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<Label> Label1{this, "Label1"};
    Ctl<Label> Label2{this, "Label2"};
    Ctl<Label> Label3{this, "Label3"};
    Ctl<Label> Label4{this, "Label4"};
    // A Label used as the picture box: build() sets a drawn pixmap on it.
    Ctl<Label> Picture1{this, "Picture1"};
    Ctl<CommandButton> Command3{this, "Command3"};
    Ctl<CommandButton> Command2{this, "Command2"};
    Ctl<CommandButton> Command1{this, "Command1"};
    Ctl<WebBrowser> WebBrowser1{this, "WebBrowser1"};

protected:
    void build() override;
    void onLoad() override;
};
