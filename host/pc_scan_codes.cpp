/*
 * Maps USB HID usages to PC scan codes, by searching a table of pairs for the extended keys and by
 * direct indexing for the keypad. Both lookups return 0 for a key without a code, so callers can
 * test the result as a condition.
 */
#include "host/pc_scan_codes.h"

namespace tovlak {

namespace {
struct Entry {
    int hid;
    int scan;
};

constexpr Entry extended_keys[] = {
    {hid::f1, scan::f1},         {hid::f1 + 1, scan::f1 + 1},  {hid::f1 + 2, scan::f1 + 2},
    {hid::f1 + 3, scan::f1 + 3}, {hid::f1 + 4, scan::f1 + 4},  {hid::f1 + 5, scan::f1 + 5},
    {hid::f1 + 6, scan::f1 + 6}, {hid::f1 + 7, scan::f1 + 7},  {hid::f1 + 8, scan::f1 + 8},
    {hid::f10, scan::f10},       {hid::f11, scan::f11},        {hid::f12, scan::f12},
    {hid::insert, scan::insert}, {hid::home, scan::home},      {hid::page_up, scan::page_up},
    {hid::del, scan::del},       {hid::end, scan::end},        {hid::page_down, scan::page_down},
    {hid::right, scan::right},   {hid::left, scan::left},      {hid::down, scan::down},
    {hid::up, scan::up},
};

// Keypad 1 to 9, then 0 and the point, in HID order.
constexpr int keypad_keys[] = {scan::end,  scan::down, scan::page_down, scan::left,   0,       scan::right,
                               scan::home, scan::up,   scan::page_up,   scan::insert, scan::del};
}  // namespace

int pc_scan_code(int hid_usage) {
    for (const auto& e : extended_keys)
        if (e.hid == hid_usage) return e.scan;
    return 0;
}

int pc_keypad_scan_code(int hid_usage) {
    if (hid_usage < hid::kp_1 || hid_usage > hid::kp_period) return 0;
    // The range check keeps the index within 0 to 10. Keypad 8 is usage 96, index 7, which holds
    // Up; keypad 5 has index 4 and gives 0.
    return keypad_keys[hid_usage - hid::kp_1];
}

}  // namespace tovlak
