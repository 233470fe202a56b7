// What the machine is: the platform identity and a stable per-machine id.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "host/linux/linux_host.h"

namespace mirvo::host {

namespace {

// This engine's own application id: the machine id is only ever used keyed with
// it, so games see an id of their machine that no other application shares and
// that does not give the machine id away.
constexpr std::array<unsigned char, 16> kEngineAppId = {0xe4, 0xc6, 0x27, 0x14, 0xf7, 0x44, 0x4f, 0xc4,
                                                        0xb7, 0x1e, 0x06, 0xaa, 0x8c, 0x67, 0x81, 0xbb};

std::optional<std::array<unsigned char, 16>> parse_machine_id(const std::string& text) {
    if (text.size() != 32) return std::nullopt;
    std::array<unsigned char, 16> bytes{};
    for (size_t i = 0; i < 16; ++i) {
        unsigned value = 0;
        for (size_t j = 0; j < 2; ++j) {
            char c = text[2 * i + j];
            unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                             : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                             : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                    : 16u;
            if (digit > 15) return std::nullopt;
            value = value * 16 + digit;
        }
        bytes[i] = static_cast<unsigned char>(value);
    }
    return bytes;
}

}  // namespace

// Our own back ends stand in for the system's: the software renderer, and SDL's
// audio (without that library the null sound back end is used).
PlatformIdentity LinuxHost::platform_identity() {
    return PlatformIdentity{10, 2, "PC", "ri_soft.dll", "si_sdl.dll", "si_sdl.dll"};
}

std::string machine_id_for_engine(const std::string& machine_id) {
    const auto key = parse_machine_id(machine_id);
    if (!key) return {};
    // HMAC-SHA-256 keyed with the machine id over the engine's id, as systemd
    // derives application-specific machine ids; its first six bytes in hex.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key->data(), static_cast<int>(key->size()), kEngineAppId.data(), kEngineAppId.size(),
             digest, &length) == nullptr ||
        length < 6)
        return {};
    char text[13];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", digest[0], digest[1], digest[2], digest[3],
                  digest[4], digest[5]);
    return text;
}

// The machine id systemd and D-Bus keep (network adapters on Linux come and go
// and may carry random addresses), never handed out as it is: its manual asks
// applications to derive their own id from it.
std::string LinuxHost::machine_id() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        if (!(file >> id)) continue;
        if (std::string derived = machine_id_for_engine(id); !derived.empty()) return derived;
    }
    return {};
}

}  // namespace mirvo::host
