#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/key_feed.h"

using tovlak::KeyBuffer;
using tovlak::KeyFeed;

namespace {

// What each call of key_waiting lets into the buffer, as the characters
// read out of it once the call is over.
std::vector<std::string> entered_by_calls(KeyFeed& feed, int calls) {
    std::vector<std::string> entered;
    KeyBuffer buffer;
    for (int i = 0; i < calls; ++i) {
        feed.at_key_waiting(buffer);
        std::string keys;
        for (int c = buffer.read_char(); c != -1; c = buffer.read_char()) keys += static_cast<char>(c);
        entered.push_back(keys);
    }
    return entered;
}

}  // namespace

// Keys enter just before their calls, those of one call in the order they
// were added, however they were added: a replay adds them in order, tests
// add keys of later calls first too.
TEST(KeyFeed, KeysEnterAtTheirCallsInTheOrderAdded) {
    struct Add {
        uint64_t call;
        char code;
    };
    struct Case {
        const char* name;
        std::vector<Add> adds;
        std::vector<std::string> entered;
    };
    const Case cases[] = {
        {"in order", {{0, 'a'}, {0, 'b'}, {2, 'c'}, {5, 'd'}}, {"ab", "", "c", "", "", "d", ""}},
        {"later calls first", {{5, 'd'}, {2, 'c'}, {0, 'a'}}, {"a", "", "c", "", "", "d"}},
        {"into a call already holding keys", {{1, 'a'}, {3, 'x'}, {1, 'b'}, {1, 'c'}, {3, 'y'}, {2, 'm'}},
         {"", "abc", "m", "xy"}},
        {"one call", {{4, 'p'}, {4, 'q'}, {4, 'r'}}, {"", "", "", "", "pqr", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyFeed feed;
        for (const Add& a : c.adds) feed.add(a.call, a.code);
        EXPECT_TRUE(feed.pending());
        EXPECT_EQ(entered_by_calls(feed, static_cast<int>(c.entered.size())), c.entered);
        EXPECT_FALSE(feed.pending());
        EXPECT_EQ(feed.calls(), c.entered.size());
    }
}

// A key added for a call already made enters at the next one, before the
// keys of later calls; a feed that has let every key in takes new ones.
TEST(KeyFeed, KeysAddedOnTheWayEnterAtTheNextCallDue) {
    KeyFeed feed;
    feed.add(1, 'a');
    feed.add(6, 'z');
    EXPECT_EQ(entered_by_calls(feed, 3), (std::vector<std::string>{"", "a", ""}));
    feed.add(0, 'b');  // calls 0 to 2 are made
    feed.add(3, 'c');
    feed.add(2, 'd');
    EXPECT_EQ(entered_by_calls(feed, 4), (std::vector<std::string>{"bdc", "", "", "z"}));
    EXPECT_FALSE(feed.pending());
    feed.add(7, 'e');
    feed.add(2, 'f');
    EXPECT_TRUE(feed.pending());
    EXPECT_EQ(entered_by_calls(feed, 2), (std::vector<std::string>{"fe", ""}));
    EXPECT_EQ(feed.calls(), 9u);
}
