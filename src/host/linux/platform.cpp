// What the machine is: the platform identity and a stable per-machine id.
#include <fstream>
#include <string>

#include "host/linux/linux_host.h"

namespace mirvo::host {

PlatformIdentity LinuxHost::platform_identity() { return PlatformIdentity{10, 2, "PC"}; }

// The first 12 hexadecimal digits of the machine id that systemd and D-Bus keep
// (network adapters on Linux come and go and may carry random addresses).
std::string LinuxHost::machine_id() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        if (!(file >> id) || id.size() < 12) continue;
        id.resize(12);
        bool hex = true;
        for (char& c : id) {
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        }
        if (hex) return id;
    }
    return {};
}

}  // namespace mirvo::host
