#include "host/pc_scan_codes.h"

namespace tovlak {

namespace {
struct Entry {
    int hid;
    int scan;
};

constexpr Entry extended_keys[] = {
    {hid::f1, 59},      {hid::f1 + 1, 60},   {hid::f1 + 2, 61}, {hid::f1 + 3, 62},
    {hid::f1 + 4, 63},  {hid::f1 + 5, 64},   {hid::f1 + 6, 65}, {hid::f1 + 7, 66},
    {hid::f1 + 8, 67},  {hid::f10, 68},      {hid::f11, 133},   {hid::f12, 134},
    {hid::insert, 82},  {hid::home, 71},     {hid::page_up, 73}, {hid::del, 83},
    {hid::end, 79},     {hid::page_down, 81}, {hid::right, 77}, {hid::left, 75},
    {hid::down, 80},    {hid::up, 72},
};

// Keypad 1 to 9, then 0 and the point, in HID order.
constexpr int keypad_keys[] = {79, 80, 81, 75, 0, 77, 71, 72, 73, 82, 83};
}  // namespace

int pc_scan_code(int hid_usage) {
    for (const auto& e : extended_keys)
        if (e.hid == hid_usage) return e.scan;
    return 0;
}

int pc_keypad_scan_code(int hid_usage) {
    if (hid_usage < hid::kp_1 || hid_usage > hid::kp_period) return 0;
    return keypad_keys[hid_usage - hid::kp_1];
}

}  // namespace tovlak
