// What the boot configuration keeps after reading: the chosen nodes, the package
// lists and the manifests.
#pragma once

#include <string>
#include <vector>

namespace mirvo::data {
struct DatamanArray;
struct DatamanNode;
}  // namespace mirvo::data

namespace mirvo::runtime {

struct BootConfigState {
    const data::DatamanNode* application = nullptr;
    const data::DatamanNode* variant = nullptr;
    // 1 application "packages", 2 variant "addon_packages", 3 sound effects,
    // 4 music, 5 "developer_packages" (developer mode only).
    std::string package_lists[5];
    std::vector<const data::DatamanArray*> manifests;  // searched in this order
};

BootConfigState& boot_state();

}  // namespace mirvo::runtime
