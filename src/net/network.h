#pragma once
// HTTP and FTP transfers for the windows.
#include <QString>

class Network {
public:
    virtual ~Network() = default;
};
