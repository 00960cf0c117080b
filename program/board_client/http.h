#pragma once
// One HTTP exchange with a board through libcurl, bounded: the answer's
// size, the time to connect and the time of the whole exchange. http and
// https only, redirects not followed (a posted body never goes elsewhere),
// the peer's certificate checked. Safe to use from any thread once
// http_start has run.
//
// libcurl (and the TLS, Kerberos, LDAP... libraries it brings) is loaded at
// run time by http_start, so that a game played without a board never maps
// it; http_start_apart loads it in a process of its own instead.
// TOVLAK_CURL_LIBRARY names another file to load instead of libcurl.so.4
// (the tests name a missing one).

#include <atomic>
#include <cstddef>
#include <string>

namespace tovlak::board_client {

struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string url;
    std::string body;            // POST: a JSON document
    size_t answer_limit = 64 * 1024;
    long connect_timeout_ms = 5000;
    long timeout_ms = 15000;
    // A file of the certificate authorities an https board's certificate
    // is checked against instead of the system's (a private certificate);
    // "" for the system's.
    std::string ca_file;
    // Set from another thread, it breaks the exchange off.
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpAnswer {
    bool reached = false;  // an answer came back whole, of any status
    long status = 0;
    std::string body;
    std::string error;     // why nothing whole came back; never holds the request
};

// Loads libcurl and runs its global set-up, once, before any thread uses
// http_exchange. False, with why, when the library cannot be loaded; every
// exchange then fails with that reason.
bool http_start(std::string* why = nullptr);
// As http_start, but libcurl is loaded in a process forked now, the network
// helper (http_helper.h), which then makes this process's exchanges one at
// a time: this process maps none of the network libraries. To be called
// before any thread is started; a process with more than one thread loads
// libcurl in itself, as http_start does. Whichever start comes first holds.
bool http_start_apart(std::string* why = nullptr);
HttpAnswer http_exchange(const HttpRequest& request);

}  // namespace tovlak::board_client
