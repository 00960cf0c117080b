#pragma once
// What the board's pages share: the page around a body (readable without a
// script, one column on a phone), the answer with its headers, and the
// table of entries, whose rank, name and score always show and whose other
// columns show where the screen has room; each row links the entry's own
// page, which shows all of it.

#include <cstdint>
#include <string>
#include <vector>

#include "board/server/http_types.h"
#include "board/server/services.h"

namespace board {

// What a page's head says beyond its title: its description and picture for
// link previews, when it has them.
struct PageHead {
    std::string title;
    std::string description;  // plain text
    std::string image;        // an address, or ""
    int image_width = 0, image_height = 0;
    std::string address;  // the page's own address, or ""
};

std::string page_html(const PageHead& head, const std::string& today, const std::string& body);
// A page with a title only.
std::string page_html(const std::string& title, const std::string& today, const std::string& body);
// with_images lets the page show pictures of the board's own.
Response html_response(std::string body, bool with_images = false);

// Text made safe for HTML text and attributes.
std::string html_text(const std::string& text);
// 12345 as "12,345".
std::string grouped(int64_t n);

// Whether what an entry's recording shows may be shown: it is kept. Every
// watch link and every picture of a last screen asks this.
bool recording_shown(const BoardEntry& entry, const Services& services);
// Whether an entry's row offers to watch it: a page to watch it on is served
// and its recording may be shown.
bool show_watch_link(const BoardEntry& entry, const Services& services);
std::string watch_address(int64_t id);
// The entry's own page, and the player's.
std::string entry_address(int64_t id);
std::string player_address(const std::string& name);

// The table of a board's entries; the row of the entry marked (an id, or 0)
// is shown as such and can be reached as #entry-ID.
std::string entries_table(const std::vector<BoardEntry>& entries, const Services& services, int64_t marked = 0,
                          const std::string& caption = "");

}  // namespace board
