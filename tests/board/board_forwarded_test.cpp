// The client a trusted proxy names in X-Forwarded-For, in each form
// proxies write it, and the real server counting requests by it.

#include <gtest/gtest.h>

#include "board/server/forwarded_for.h"
#include "board_fixture.h"

namespace {

using namespace board_test;

TEST(BoardForwardedFor, TheLastHopInEachFormProxiesWrite) {
    struct Case {
        std::string header;
        const char* client;  // "" for none
    };
    const Case cases[] = {
        {"203.0.113.5", "203.0.113.5"},
        {"203.0.113.5:4711", "203.0.113.5"},
        {" 203.0.113.5 ", "203.0.113.5"},
        {"2001:db8::17", "2001:db8::17"},
        {"[2001:db8::17]", "2001:db8::17"},
        {"[2001:db8::17]:4711", "2001:db8::17"},
        {"\"[2001:db8::17]:4711\"", "2001:db8::17"},
        {"2001:DB8:0:0::17", "2001:db8::17"},
        {"::ffff:203.0.113.5", "203.0.113.5"},
        {"[::ffff:203.0.113.5]:80", "203.0.113.5"},
        // Several hops: the last is the one the trusted proxy added.
        {"198.51.100.9, 203.0.113.5", "203.0.113.5"},
        {"198.51.100.9:1, 10.0.0.1,203.0.113.5:65535", "203.0.113.5"},
        {"[2001:db8::1]:1, [2001:db8::17]:2", "2001:db8::17"},
        {"not an address, 203.0.113.5", "203.0.113.5"},
        // Nothing the server can count by.
        {"", ""},
        {"unknown", ""},
        {"_hidden", ""},
        {"203.0.113.5, unknown", ""},
        {"203.0.113.5:", ""},
        {"203.0.113.5:port", ""},
        {"203.0.113.256", ""},
        {"[2001:db8::17", ""},
        {"[2001:db8::17]x", ""},
        {"[2001:db8::17]:", ""},
        {"203.0.113.5,", ""},
        {"example.org", ""},
        {"fe80::1%eth0", ""},
        {"[fe80::1%25eth0]:80", ""},
        {std::string("203.0.113.5\0:1", 14), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(board::forwarded_client(c.header).value_or(""), c.client) << "\"" << c.header << "\"";
}

// Behind the proxy, clients named with their ports count apart, each by
// its address, whatever port it came from.
TEST(BoardForwardedFor, ClientsNamedWithTheirPortsHaveTheirOwnLimits) {
    test_files::ScratchDir scratch("board-forwarded");
    BoardServer server(scratch / "data", {"--rate", "0.1", "--burst", "3", "--proxy", "127.0.0.1"});
    auto reads = [&](const std::string& forwarded, int times) {
        int served = 0;
        for (int i = 0; i < times; ++i)
            served += http(server.port(), "GET", "/api/boards/all", "", std::chrono::seconds(20),
                           "X-Forwarded-For: " + forwarded + "\r\n")
                          .status == 200;
        return served;
    };
    EXPECT_EQ(reads("203.0.113.5:1001", 2) + reads("203.0.113.5:1002", 2), 3) << "one client, two ports";
    EXPECT_EQ(reads("[2001:db8::17]:4711", 4), 3);
    EXPECT_EQ(reads("198.51.100.9, 203.0.113.6:80", 4), 3);
}

}  // namespace
