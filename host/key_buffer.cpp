#include "host/key_buffer.h"

namespace tovlak {

bool KeyBuffer::push(int ascii, int scan) {
    if (keys_.size() >= capacity) return false;
    keys_.push_back({ascii & 0xFF, scan & 0xFF});
    return true;
}

int KeyBuffer::read_char() {
    if (scan_pending_) {
        scan_pending_ = false;
        return pending_scan_;
    }
    if (keys_.empty()) return -1;
    Keystroke k = keys_.front();
    keys_.pop_front();
    if (k.ascii == 0) {
        scan_pending_ = true;
        pending_scan_ = k.scan;
    }
    return k.ascii;
}

void KeyBuffer::clear() {
    keys_.clear();
    scan_pending_ = false;
}

}  // namespace tovlak
