/*
 * Queues keystrokes in order and hands them out as single characters. push and push_code refuse at
 * the capacity, while push_code_always appends regardless. read_char splits an extended key over
 * two calls: Up, code 200, gives 0 and then 72, which waits in pending_scan_ between them.
 */
#include "host/key_buffer.h"

#include "host/pc_scan_codes.h"

namespace tovlak {

bool KeyBuffer::push(int ascii, int scan) {
    if (size() >= capacity) return false;
    keys_.push_back({ascii & 0xFF, scan & 0xFF});
    return true;
}

bool KeyBuffer::push_code(int code) {
    const int scan = scan_code_of(code);
    return scan ? push(0, scan) : push(code & 0xFF, 0);
}

void KeyBuffer::push_code_always(int code) {
    const int scan = scan_code_of(code);
    keys_.push_back(scan ? Keystroke{0, scan} : Keystroke{code & 0xFF, 0});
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

// An extended key whose 0 was read has already left keys_, so it cannot match here.
bool KeyBuffer::take_back_newest(int ascii, int scan) {
    if (keys_.empty() || keys_.back().ascii != (ascii & 0xFF) || keys_.back().scan != (scan & 0xFF)) return false;
    keys_.pop_back();
    return true;
}

void KeyBuffer::clear() {
    keys_.clear();
    scan_pending_ = false;
}

}  // namespace tovlak
