/*
 * Runs one worker thread that makes the network calls, while the game's thread sets flags and
 * takes what is ready. The worker lets the mutex go for each exchange, so take_ticket and
 * post_kept do not wait on the board. A finished game goes to disk through keep; post_kept then
 * wakes the worker, which posts the kept games in turn and forgets each one the board has settled.
 * Failures that may pass are tried again after a growing wait.
 */
#include "program/board_client/client.h"

#include <pthread.h>
#include <signal.h>

#include <ctime>

#include "program/board_client/player_key.h"

namespace tovlak::board_client {

namespace {
using namespace std::chrono_literals;

constexpr std::chrono::seconds first_backoff = 15s;
constexpr std::chrono::seconds longest_backoff = 300s;
// A ticket kept in hand longer than this is swapped for a fresh one, so that
// a game started after a long attract cycle has its whole day to be posted.
constexpr std::chrono::minutes ticket_freshness = 30min;
// What a closing window grants a posting under way.
constexpr std::chrono::milliseconds closing_grace = 1500ms;
// A ticket's answer or a posted game's answer: small JSON documents.
constexpr size_t answer_limit = board_protocol::max_answer_bytes;

std::string board_words(BoardKind kind) { return kind == BoardKind::daily ? "today's board" : "the all-time board"; }
}  // namespace

std::chrono::seconds longer_backoff(std::chrono::seconds backoff) {
    // Zero has to be its own case, since doubling it would stay zero. The waits run 15, 30, 60,
    // 120, 240, then 300 seconds, as 480 is capped.
    if (backoff.count() == 0) return first_backoff;
    return std::min(backoff * 2, longest_backoff);
}

BoardClient::BoardClient(ClientSettings settings)
    : settings_(std::move(settings)),
      kept_folder_(settings_.data_folder.empty() ? "" : kept_games_folder(settings_.data_folder)) {
    http_start();
    // Both tries are due at once and both wants start true, so the worker begins with games kept
    // from earlier runs and then fetches a first ticket.
    next_ticket_try_ = next_post_try_ = Clock::now();
    // Signals are the game's: the thread starts with all of them blocked.
    sigset_t all, before;
    // A new thread inherits its creator's mask, so the signals are blocked before the start and
    // the old mask is restored after it; blocking them inside run would leave a gap.
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BoardClient::~BoardClient() {
    std::unique_lock lock(mutex_);
    stop_ = true;
    wake_.notify_all();
    // Waiting on finished_ frees the mutex, which run needs to see stop_ and report itself done.
    // After 1500 ms cancel_ is set; the request under way holds a pointer to it.
    if (!finished_.wait_for(lock, closing_grace, [this] { return thread_done_; })) cancel_ = true;
    // Joining with the mutex still held would deadlock, as run locks it again before it ends.
    lock.unlock();
    thread_.join();
}

std::optional<Ticket> BoardClient::take_ticket() {
    std::optional<Ticket> ticket;
    bool tell_none = false;
    {
        std::lock_guard lock(mutex_);
        ticket.swap(in_hand_);
        if (!adapter_refused_) {
            want_ticket_ = true;
            // This skips whatever is left of a wait; the backoff itself is kept, so another
            // failure goes on from it.
            next_ticket_try_ = Clock::now();
            wake_.notify_all();
        }
        // A run of games without a ticket is told once; the next ticket fetched or handed over
        // arms the line again.
        tell_none = !ticket && !said_no_ticket_;
        said_no_ticket_ = !ticket;
    }
    if (tell_none) settings_.tell("no ticket from the board in hand: this game has its seed from the clock and is not posted");
    return ticket;
}

bool BoardClient::keep(const Ticket& ticket, std::string replay) {
    if (kept_folder_.empty()) {
        settings_.tell("the game is not posted: there is no data folder to keep it in");
        return false;
    }
    KeptGame game{"", settings_.url, ticket, std::move(replay)};
    std::string error;
    if (!keep_game(kept_folder_, game, error)) {
        settings_.tell("the game is not posted: " + error);
        return false;
    }
    return true;
}

void BoardClient::post_kept() {
    std::lock_guard lock(mutex_);
    want_post_ = true;
    next_post_try_ = Clock::now();
    wake_.notify_all();
}

void BoardClient::set_name(const std::string& name) {
    std::lock_guard lock(mutex_);
    settings_.details.name = name;
}

bool BoardClient::has_name() {
    std::lock_guard lock(mutex_);
    return !settings_.details.name.empty();
}

void BoardClient::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        const auto now = Clock::now();
        if (want_post_ && now >= next_post_try_) {
            // Cleared before the mutex is released, so a post_kept during the posting sets it
            // again and is not lost.
            want_post_ = false;
            lock.unlock();
            post_all();
            lock.lock();
            continue;
        }
        // The old ticket stays in hand while its replacement is fetched, so a game that starts
        // meanwhile still gets one.
        if (in_hand_ && now - in_hand_since_ >= ticket_freshness) want_ticket_ = true;
        if (want_ticket_ && !adapter_refused_ && now >= next_ticket_try_) {
            want_ticket_ = false;
            lock.unlock();
            fetch_ticket();
            lock.lock();
            continue;
        }
        auto wake = now + 1h;
        if (want_post_) wake = std::min(wake, next_post_try_);
        if (want_ticket_ && !adapter_refused_) wake = std::min(wake, next_ticket_try_);
        if (in_hand_) wake = std::min(wake, in_hand_since_ + ticket_freshness);
        wake_.wait_until(lock, wake);
    }
    thread_done_ = true;
    finished_.notify_all();
}

HttpAnswer BoardClient::post_json(const std::string& path, const std::string& body, size_t limit) {
    HttpRequest request;
    request.method = "POST";
    request.url = settings_.url + path;
    request.ca_file = settings_.ca_file;
    request.body = body;
    request.answer_limit = limit;
    request.cancel = &cancel_;
    return http_exchange(request);
}

// The flag is shared with post_one, so an outage is told once, by whichever call meets it first,
// until an answer resets it.
void BoardClient::not_reached(const std::string& why) {
    if (told_unreached_) return;
    told_unreached_ = true;
    settings_.tell(settings_.url + " does not answer (" + why +
                   "): finished games are kept for it, new ones take their seed from the clock");
}

void BoardClient::reached() { told_unreached_ = false; }

void BoardClient::fetch_ticket() {
    const HttpAnswer answer =
        post_json("/api/tickets", ticket_request(settings_.kind, settings_.adapter, player_key_), answer_limit);
    Ticket ticket;
    // Stays empty when the board was not reached, as not_reached deals with that. parse_ticket
    // fills it through its error argument, hence the empty branch below.
    std::string problem;
    if (!answer.reached) {
        not_reached(answer.error);
    } else if (answer.status != 201) {
        problem = "the board gives no ticket: " + error_message(answer.status, answer.body);
    } else if (!parse_ticket(answer.body, ticket, problem)) {
    } else if (ticket.adapter != settings_.adapter) {
        std::lock_guard lock(mutex_);
        // Nothing sets this back: from here on the client asks for no more tickets.
        adapter_refused_ = true;
        problem = "the board's games are played on the " + ticket.adapter + " adapter, not " + settings_.adapter +
                  ": games here are not posted";
    } else {
        reached();
        told_no_ticket_ = false;
        const bool first = !told_playing_;
        told_playing_ = true;
        {
            std::lock_guard lock(mutex_);
            in_hand_ = std::move(ticket);
            in_hand_since_ = Clock::now();
            ticket_backoff_ = std::chrono::seconds(0);
            said_no_ticket_ = false;
        }
        if (first && settings_.log) settings_.log("playing for " + board_words(settings_.kind) + " of " + settings_.url);
        return;
    }
    if (!problem.empty()) {
        if (answer.reached) reached();
        // Said once, until a ticket comes again.
        if (!told_no_ticket_) settings_.tell(problem);
        told_no_ticket_ = true;
    }
    std::lock_guard lock(mutex_);
    if (adapter_refused_) return;
    ticket_backoff_ = longer_backoff(ticket_backoff_);
    // run cleared the flag before the call, so a failed fetch has to raise it again or no retry
    // would come.
    want_ticket_ = true;
    next_ticket_try_ = Clock::now() + ticket_backoff_;
}

void BoardClient::retry_posts_later() {
    std::lock_guard lock(mutex_);
    post_backoff_ = longer_backoff(post_backoff_);
    want_post_ = true;
    next_post_try_ = Clock::now() + post_backoff_;
}

void BoardClient::post_all() {
    if (kept_folder_.empty()) return;
    std::vector<KeptGame> games = kept_games_for(kept_folder_, settings_.url);
    if (games.empty()) return;
    board_protocol::PlayerDetails details;
    {
        std::lock_guard lock(mutex_);
        // A copy, because set_name may change the details from the game's thread while the
        // exchanges run without the mutex.
        details = settings_.details;
    }
    // This way out schedules no retry: the games wait for the next post_kept, not for a timer.
    if (details.name.empty()) {
        if (!told_no_name_)
            settings_.tell(std::to_string(games.size()) + (games.size() == 1 ? " game is" : " games are") +
                           " kept until you give your name for the board");
        told_no_name_ = true;
        return;
    }
    told_no_name_ = false;
    if (player_key_.empty()) {
        std::string error;
        if (!load_player_key(settings_.data_folder, player_key_, error)) {
            settings_.tell("games are not posted: " + error);
            return;
        }
    }
    for (const KeptGame& game : games) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        if (!post_one(game, details, player_key_)) return;
    }
    // Reached only when no game had to wait, so a pass that stops early keeps its longer backoff.
    std::lock_guard lock(mutex_);
    post_backoff_ = std::chrono::seconds(0);
}

// Returns true once the game is settled, whether posted or dropped, and false when the pass should
// stop with the game still kept.
bool BoardClient::post_one(const KeptGame& game, const board_protocol::PlayerDetails& details, const std::string& key) {
    if (long_expired(game.ticket.expires, static_cast<int64_t>(std::time(nullptr)))) {
        forget_game(game);
        settings_.tell("a kept game is dropped: its ticket expired on " + game.ticket.expires);
        return true;
    }
    // A recording's answer is small, but the request carries up to 1 MiB:
    // the whole exchange gets the longer time.
    const HttpAnswer answer =
        post_json("/api/games", game_post(game.ticket.token, details, key, game.replay), answer_limit);
    if (!answer.reached) {
        // An exchange that ends this way is neither told nor scheduled again; the game stays kept
        // for a later pass.
        if (answer.error != "broken off") {
            if (!told_unreached_) settings_.tell(settings_.url + " does not answer (" + answer.error +
                                                 "): the game is kept and posted when it does");
            told_unreached_ = true;
            retry_posts_later();
        }
        return false;
    }
    reached();
    if (answer.status == 201) {
        PostedGame posted;
        std::string error;
        if (!parse_posted_game(answer.body, posted, error)) {
            // Taken or not, the answer does not say: posted again, the board
            // either takes it or says it has it.
            settings_.tell(error + ": the game is kept and tried again");
            retry_posts_later();
            return false;
        }
        // The kept copy goes only after the answer was read: if the program ends before this, the
        // game is sent again and can come back as already_there.
        forget_game(game);
        settings_.tell(standing_line(posted, game.ticket.board));
        return true;
    }
    const std::string message = error_message(answer.status, answer.body);
    switch (classify_refusal(answer.status, error_reason(answer.body))) {
    case Refusal::retry:
        settings_.tell("the game is not posted yet: " + message + "; it is kept and tried again");
        retry_posts_later();
        return false;
    case Refusal::name_taken: {
        // The name is dropped, so the next game over asks for another; the
        // games kept wait for it, as each would be refused alike.
        std::lock_guard lock(mutex_);
        // set_name may have brought a new name while the request was out, and that one must
        // survive.
        if (settings_.details.name == details.name) settings_.details.name.clear();
        told_no_name_ = true;
    }
        settings_.tell("the game is not posted: " + message + "; it is kept: give another name after your next game");
        return false;
    case Refusal::already_there:
        forget_game(game);
        settings_.tell("the game was posted before: " + message);
        return true;
    case Refusal::never:
        forget_game(game);
        settings_.tell("the board refuses the game: " + message);
        return true;
    }
    return true;
}

}  // namespace tovlak::board_client
