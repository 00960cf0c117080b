/*
 * Makes HTTP exchanges through a libcurl opened with dlopen while the program runs. curl_load
 * fills a table of function pointers, and the macros after it put that table behind libcurl's
 * usual names, so curl_load must have succeeded before curl_exchange is called: until then the
 * pointers are null. Each exchange has its own handle, header list and Transfer, and libcurl hands
 * that Transfer to take_bytes and progress while curl_easy_perform blocks. The table is shared by
 * all exchanges, which only read it.
 */
#include "program/board_client/http_curl.h"

#include <dlfcn.h>

// Only libcurl's types and constants: its functions come from the table
// below, filled when the library is loaded.
#include <curl/curl.h>

#include <cstdlib>
#include <functional>

namespace tovlak::board_client {

namespace {

// decltype takes each pointer's type from libcurl's own declaration without using the function, so
// the program links without the library.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

Curl curl_library;

// F is deduced from the table's field, so the untyped address from dlsym gets that field's type.
template <typename F>
bool find(void* library, const char* name, F& into) {
    into = reinterpret_cast<F>(dlsym(library, name));
    return into != nullptr;
}

}  // namespace

// Kept loaded for the rest of the program, as libcurl wants its global
// state to live until the end.
bool curl_load(std::string& why) {
    const char* chosen = std::getenv("TOVLAK_CURL_LIBRARY");
    // A variable set to nothing counts as unset.
    const std::string name = chosen && *chosen ? chosen : "libcurl.so.4";
    // RTLD_NOW binds the library's symbols here, so one that cannot be bound fails now and not in
    // the middle of an exchange. RTLD_LOCAL keeps its names out of the lookups of libraries loaded
    // later.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror forgets its message once read, so it is called a single time; it may also give
        // null, which must not be added to a string.
        const char* loader_says = dlerror();
        why = "the board needs the network library " + name + ", which cannot be loaded" +
              (loader_says ? std::string(": ") + loader_says : std::string());
        return false;
    }
    // Filled apart and copied to curl_library only after every step has passed, so a failed load
    // leaves the shared table null.
    Curl c;
    if (!find(library, "curl_global_init", c.global_init) || !find(library, "curl_easy_init", c.easy_init) ||
        !find(library, "curl_easy_setopt", c.easy_setopt) || !find(library, "curl_easy_perform", c.easy_perform) ||
        !find(library, "curl_easy_getinfo", c.easy_getinfo) || !find(library, "curl_easy_strerror", c.easy_strerror) ||
        !find(library, "curl_easy_cleanup", c.easy_cleanup) || !find(library, "curl_slist_append", c.slist_append) ||
        !find(library, "curl_slist_free_all", c.slist_free_all)) {
        why = "the network library " + name + " lacks libcurl's functions";
        dlclose(library);
        return false;
    }
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        why = "the network library " + name + " does not start";
        return false;
    }
    curl_library = c;
    return true;
}

// The calls below read as libcurl's own; each goes through the loaded table.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#define curl_easy_init() curl_library.easy_init()
// Nothing checks an option's argument on its way through the variadic pointer: it must have the
// very type libcurl reads, hence 0L, 1L and the casts to curl_off_t below.
#define curl_easy_setopt(...) curl_library.easy_setopt(__VA_ARGS__)
#define curl_easy_perform(curl) curl_library.easy_perform(curl)
#define curl_easy_getinfo(...) curl_library.easy_getinfo(__VA_ARGS__)
#define curl_easy_strerror(code) curl_library.easy_strerror(code)
#define curl_easy_cleanup(curl) curl_library.easy_cleanup(curl)
#define curl_slist_append(list, line) curl_library.slist_append(list, line)
#define curl_slist_free_all(list) curl_library.slist_free_all(list)

namespace {

// What the callbacks of one exchange share with curl_exchange. broken_off points at the caller's
// function, which outlives the blocking transfer.
struct Transfer {
    std::string body;
    size_t limit = 0;
    bool too_large = false;
    const std::function<bool()>* broken_off = nullptr;
};

// Called for each piece of the body as it arrives. With a limit of 65536 and 60000 bytes held, a
// piece of 5536 still fits, while one of 5537 is dropped and ends the transfer.
size_t take_bytes(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->limit) {
        t->too_large = true;
        return 0;  // libcurl stops with a write error
    }
    t->body.append(data, n);
    return n;
}

// The byte counts are not needed: the call is a regular chance to stop. A result other than 0
// makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return (*t->broken_off)() ? 1 : 0;
}

}  // namespace

// reached depends on the transfer alone, not on the HTTP status: a 404 that arrives whole is
// reached. After a failure the bytes received so far are dropped and error says why.
HttpAnswer curl_exchange(const HttpRequest& request, const std::function<bool()>& broken_off) {
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "cannot start a transfer";
        return answer;
    }
    Transfer transfer;
    transfer.limit = request.answer_limit;
    transfer.broken_off = &broken_off;
    char curl_error[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: application/json");

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!request.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file.c_str());
    // A 302 comes back as an answer with that status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would not work with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeout_ms);
    // This stops a body whose announced size is too large before it is received; take_bytes
    // catches those that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.answer_limit));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "TOVLAK/1.01");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curl_error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_bytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default; without this line broken_off would never be asked.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (request.method == "POST") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and makes no copy, so request.body must stay unchanged until
        // the transfer ends. The size given next lets the body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // The list is not copied either, so it is freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        answer.reached = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        answer.body = std::move(transfer.body);
    } else if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        // Tested ahead of the general case, as take_bytes' refusal would otherwise be reported as
        // a mere write error.
        answer.error = "the answer is larger than " + std::to_string(request.answer_limit) + " bytes";
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        answer.error = "broken off";
    } else {
        // libcurl's own words name the host and the failure, never the body.
        answer.error = curl_error[0] ? curl_error : curl_easy_strerror(result);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace tovlak::board_client
