// POST /api/games: {"ticket", "name", "player_key", "replay"}. The game is
// replayed by a verifying worker and stored with the figures of that
// replay; whatever else the body claims is ignored.

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "board/server/api.h"
#include "board/server/crypto.h"
#include "board/server/failure_response.h"
#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/names.h"
#include "board/server/operations.h"
#include "board/server/player_details.h"
#include "board_protocol/details.h"
#include "program/record.h"
#include "program/replay_file.h"

namespace board {

namespace {

// What one posted game carries from check through the worker to finish. The recording is held
// twice: as text for storage and parsed for the replay.
struct Submission {
    Ticket ticket;
    board_protocol::PlayerDetails details;
    std::string player_key;
    std::string recording;  // the recording as the server writes it
    ReplayFile replay;      // and as the worker replays it
};

std::string seconds_text(int64_t ms) {
    // The buffer holds any int64_t count: at most sixteen digits of seconds, a sign, one decimal
    // and the unit.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

const char* outcome_name(WorkOutcome outcome) {
    // There is no default case, so a compiler can warn when an outcome is added without a name.
    // The return after the switch covers a value outside the enum.
    switch (outcome) {
    case WorkOutcome::verdict: return "verdict";
    case WorkOutcome::time_limit: return "time_limit";
    case WorkOutcome::memory_limit: return "memory_limit";
    case WorkOutcome::failed: return "failed";
    }
    return "failed";
}

Response player_blocked() {
    // Both check and finish answer with this, so a player blocked while the replay runs reads the
    // same words as one blocked before it.
    return error_response(Reason::blocked, "the board's operator has blocked this player from posting games");
}

// The shortest time between a ticket and its game's arrival.
int64_t shortest_arrival_ms(int64_t played_ms, double scale) {
    // The play time is scaled, then reduced by a share and by a fixed allowance. Were the share
    // 0.25 and the allowance 2000 ms, a game of 100000 ms at scale 1 could arrive after 73000 ms.
    // For a very short game the result can be negative, and then no wait is too short.
    const double pace = static_cast<double>(played_ms) * scale;
    return static_cast<int64_t>(pace * (1.0 - early_tolerance_share)) - early_tolerance_ms;
}

// A game that came too early keeps its ticket, a few times: each refusal is
// counted, and the one past max_early_refusals spends the ticket.
Response refuse_early(const Submission& sub, Services& s, int64_t now, const std::string& why) {
    // The count returned includes this refusal. Were max_early_refusals 3, the first three
    // refusals would leave the ticket usable and the fourth would spend it, which is why the text
    // below says one more than the limit.
    if (s.storage.count_early_refusal(sub.ticket.id, now) <= max_early_refusals)
        return error_response(Reason::too_early, why);
    s.storage.spend_ticket(sub.ticket.id, now);
    return error_response(Reason::too_early, why + "; the ticket was refused too early " +
                                                 std::to_string(max_early_refusals + 1) + " times and is now spent");
}

std::string already_posted_text(int64_t entry, Services& s) {
    std::string text = "this game is already on the board";
    // An entry of 0 means that none is known, and a known entry may have no standing to report.
    // Either way the plain sentence is returned without ranks.
    const auto st = entry ? s.storage.standing(entry) : std::nullopt;
    if (!st) return text;
    text += ", as entry " + std::to_string(entry) + " at rank " + std::to_string(st->rank_all) + " of all time";
    if (!st->day.empty()) text += " and rank " + std::to_string(st->rank_daily) + " on the daily board of " + st->day;
    return text + ": a game that plays as an entry for the most part is that entry's";
}

Response finish(const Submission& sub, const WorkResult& work, Services& s) {
    const std::string& ticket_id = sub.ticket.id;
    // Read anew after the replay, so the wait measured below includes the time spent in the queue
    // and in the worker. The same reading is used for spending the ticket and as the time of
    // posting.
    const int64_t now = s.clock();
    // A replay that ran its course, or was stopped, spent its ticket; one
    // that came too early has not.
    auto refuse_spent = [&](const std::string& why) {
        s.storage.spend_ticket(ticket_id, now);
        Response r = error_response(Reason::not_scored, why);
        // The worker's outcome is added only when there was no verdict; a refusal based on the
        // verdict already gives its reason in the text.
        if (work.outcome != WorkOutcome::verdict) r.facts.emplace_back("worker", outcome_name(work.outcome));
        return r;
    };
    // A replay that ended without its verdict: its process was killed, ran
    // out of its limits or crashed.
    if (work.outcome != WorkOutcome::verdict && s.operations)
        s.operations->log().failure("worker_died", {{"outcome", outcome_name(work.outcome)}});
    // The outcome has to be settled first: the verdict is read only once the worker is known to
    // have reached one.
    switch (work.outcome) {
    case WorkOutcome::verdict: break;
    case WorkOutcome::time_limit: return refuse_spent("the replay ran past the verifier's time limit");
    case WorkOutcome::memory_limit: return refuse_spent("the replay ran past the verifier's memory limit");
    case WorkOutcome::failed: return refuse_spent("the recording could not be replayed");
    }
    const Verdict& v = work.verdict;
    // Only a game played to its end goes on. Each other end spends the ticket, so the same ticket
    // cannot be used to try again.
    switch (v.end) {
    case GameEnd::game_over: break;
    case GameEnd::escaped: return refuse_spent("the game was left with Esc: it is not scored");
    case GameEnd::unfinished: return refuse_spent("the recording ends before its game is over");
    case GameEnd::over_limit:
        return refuse_spent("the game runs past the verifier's limits (" +
                            std::to_string(s.workers.limits().max_ticks) + " ticks, a day at its own pace)");
    case GameEnd::demonstration: return refuse_spent("a demonstration game is not scored");
    }
    const int64_t waited = now - sub.ticket.issued_ms;
    // check applied this rule to the least time the keys could take; here it is applied to the
    // full time the replay measured, so a game that passed there can still be too early. This
    // refusal goes through refuse_early and does not spend the ticket at once.
    if (waited < shortest_arrival_ms(v.played_ms, s.settings.play_time_scale))
        return refuse_early(sub, s, now,
                            "the game arrived " + seconds_text(waited) + " after its ticket, but takes " +
                                seconds_text(v.played_ms) + " to play at its own pace");

    // A copy is refused before its recording is compressed and waits for
    // the writer; add_game checks again, as a copy may be stored meanwhile.
    const std::string recording_hash = hex(work.trace_digest);
    // Zero means that no stored game matches. The digest and the play record are both handed over,
    // because a copy may differ in its trace and still play the same for the most part.
    if (const int64_t same = s.storage.same_game_as(recording_hash, work.play))
        return error_response(Reason::already_posted, already_posted_text(same, s));

    NewGame g;
    g.ticket_id = ticket_id;
    // A ticket carries a day even when it is for the all-time board, so the day is kept only for a
    // daily one. From here on an empty g.day means all-time only, and the ranks and facts below
    // depend on it.
    g.day = sub.ticket.board == "daily" ? sub.ticket.day : "";
    g.name = sub.details.name;
    // The claim is the form in which names are compared, and it is stored beside the name as the
    // player typed it. check looks up the same form, so the two must keep using name_claim.
    g.claim = name_claim(sub.details.name);
    g.details = stored_details(sub.details);
    // The entry gets the hash of the player key, not the key. The lookups in check hash the key in
    // the same way, or they would not find this player's names.
    g.player = player_hash(sub.player_key);
    g.score = v.score;
    g.level = v.level;
    g.columns = v.columns;
    g.ticks = v.ticks;
    g.played_ms = v.played_ms;
    g.posted_ms = now;
    // One entry per game, known by its trace: a copy whose keys change
    // nothing the game does (keys after its end, Enter in play, another
    // adapter), or that plays on a second giving the same pieces, is the
    // same game.
    g.recording_hash = recording_hash;
    // This compresses the text that check wrote from the parsed recording, not the bytes that were
    // posted.
    g.recording = compress_recording(sub.recording);
    g.play = work.play;
    // add_game answers again for the ticket, the name, the copy and the block, although check and
    // the lookup above asked already: other requests may have been stored while this game was
    // queued and replayed. Its answer is the one that counts.
    const Added added = s.storage.add_game(g);
    switch (added.outcome) {
    case AddOutcome::added: break;
    case AddOutcome::ticket_used: return error_response(Reason::ticket_used, "the ticket was already used");
    case AddOutcome::name_claimed: return error_response(Reason::name_claimed, "the name is claimed by another player");
    case AddOutcome::recording_posted:
        return error_response(Reason::already_posted, already_posted_text(added.same_as, s));
    case AddOutcome::player_blocked: return player_blocked();
    }
    // Where the game stands on each board it entered, and how many entries
    // that board holds with it.
    nlohmann::ordered_json ranks = {{field::all, added.rank_all}}, sizes = {{field::all, added.entries_all}};
    // A daily game stands on two boards, its day's and the all-time one, so it reports two ranks
    // and two sizes. An all-time game reports one of each, and the daily keys are absent rather
    // than zero.
    if (!g.day.empty()) {
        ranks[field::daily] = added.rank_daily;
        sizes[field::daily] = added.entries_daily;
    }
    Response taken = json_response(201, {{field::id, std::to_string(added.id)},
                                         {field::score, v.score},
                                         {field::level, v.level},
                                         {field::columns, v.columns},
                                         {field::ranks, ranks},
                                         {field::entries, sizes}});
    // The event and its facts go with the response beside its body. The facts are all text, so the
    // numbers are converted here, and the player key is not among them.
    taken.event = "game_accepted";
    taken.facts = {{"id", std::to_string(added.id)},
                   {"board", g.day.empty() ? "all" : "daily"},
                   {"name", g.name},
                   {"score", std::to_string(v.score)},
                   {"level", std::to_string(v.level)},
                   {"columns", std::to_string(v.columns)},
                   {"rank_all", std::to_string(added.rank_all)},
                   {"entries_all", std::to_string(added.entries_all)}};
    if (!g.day.empty()) {
        taken.facts.emplace_back("day", g.day);
        taken.facts.emplace_back("rank_daily", std::to_string(added.rank_daily));
        taken.facts.emplace_back("entries_daily", std::to_string(added.entries_daily));
    }
    return taken;
}

// The checks that need no replay; nullopt when the game goes on to a worker.
std::optional<Response> check(const Request& request, Services& s, Submission& sub) {
    // The order goes from cheap to costly: the shape of the body, the ticket, the details, the
    // recording, and only then the storage, so a malformed request costs no database lookup. sub
    // is filled along the way and is complete only when nullopt is returned.
    const auto body = parse_json_object(request.body);
    if (!body)
        return error_response(
            Reason::malformed,
            "the body must be a JSON object with \"ticket\", \"name\", \"player_key\" and \"replay\"");
    std::string ticket, replay;
    // One string to read from the body and where to put it. The pointers lead into sub and to
    // locals of this call, so the list must not outlive it.
    struct Read {
        const char* field;
        std::string* into;
        bool required;
    };
    std::vector<Read> fields = {{field::ticket, &ticket, true}};
    // The player details come from the protocol's table through member pointers, so a detail added
    // there is read here, and validated below, without a change to this function.
    for (const auto& detail : board_protocol::detail_table)
        fields.push_back({detail.field, &(sub.details.*detail.member), detail.required});
    fields.push_back({field::player_key, &sub.player_key, true});
    fields.push_back({field::replay, &replay, true});
    for (const Read& read : fields) {
        // An absent optional field is passed over and leaves its string empty. A field that is
        // present must be a string even when it is optional, so null or a number is refused.
        const auto it = body->find(read.field);
        if (it == body->end() && !read.required) continue;
        if (it == body->end() || !it->is_string())
            return error_response(Reason::malformed, std::string("\"") + read.field + "\" must be a string");
        *read.into = it->get<std::string>();
    }
    // The size is tested before the recording is parsed, so that an oversized one costs no
    // parsing.
    if (replay.size() > max_posted_recording_bytes)
        return error_response(Reason::too_large,
                              "the recording is larger than " + std::to_string(max_posted_recording_bytes) + " bytes");

    // decode fills sub.ticket, and its fields are used only after the genuine case.
    switch (s.tickets.decode(ticket, sub.ticket)) {
    case TicketCheck::genuine: break;
    case TicketCheck::malformed: return error_response(Reason::bad_ticket, "the ticket is not one of this server's");
    case TicketCheck::forged: return error_response(Reason::bad_ticket, "the ticket's signature is not this server's");
    }
    const int64_t now = s.clock();
    // A ticket is still good at the exact end of its lifetime and expires one millisecond later.
    if (now > sub.ticket.issued_ms + ticket_lifetime_ms)
        return error_response(Reason::ticket_expired, "the ticket has expired");
    // A ticket may come from another server whose clock runs slightly ahead, so a small lead is
    // allowed before it counts as dated in the future.
    if (sub.ticket.issued_ms > now + ticket_clock_skew_ms)
        return error_response(Reason::bad_ticket, "the ticket is dated in the future");
    if (auto why = name_problem(sub.details.name); !why.empty()) return error_response(Reason::malformed, why);
    for (const auto& detail : board_protocol::detail_table) {
        const std::string& value = sub.details.*detail.member;
        // A required detail is validated even when empty. An optional one is validated only when
        // it has a value, so leaving it out and sending an empty string come to the same.
        if ((detail.required || !value.empty()) && !detail.valid(value))
            return error_response(Reason::malformed,
                                  std::string("\"") + detail.field + "\" must be " + detail.takes());
    }
    if (auto why = player_key_problem(sub.player_key); !why.empty()) return error_response(Reason::malformed, why);

    ReplayFile& parsed = sub.replay;
    std::string error;
    if (!parse_replay(replay, parsed, error))
        return error_response(Reason::malformed, "the recording is malformed: " + error);
    if (parsed.demo) return error_response(Reason::not_scored, "a demonstration game is not scored");
    // The calendar second decides which pieces the game deals. Without this comparison a player
    // could take a ticket for one deal and post a game played on another.
    if (parsed.calendar != sub.ticket.calendar)
        return error_response(Reason::ticket_mismatch, "the recording's calendar second " +
                                                           std::to_string(parsed.calendar) + " is not its ticket's (" +
                                                           std::to_string(sub.ticket.calendar) + ")");
    if (parsed.adapter != sub.ticket.adapter)
        return error_response(Reason::ticket_mismatch, "the recording's adapter " + parsed.adapter +
                                                           " is not its ticket's (" + sub.ticket.adapter + ")");
    // The recording is written anew from what was parsed, so the stored text has the server's own
    // form whatever the layout of the posted one.
    sub.recording = tovlak::format_replay(parsed);

    // These lookups spare a worker the replay of a game that would be refused anyway. They reserve
    // nothing, so add_game has to decide again.
    if (s.storage.ticket_used(sub.ticket.id)) return error_response(Reason::ticket_used, "the ticket was already used");
    if (s.storage.name_taken_by_other(name_claim(sub.details.name), player_hash(sub.player_key)))
        return error_response(Reason::name_claimed, "the name is claimed by another player");
    if (s.storage.player_blocked(player_hash(sub.player_key))) return player_blocked();
    // A recording whose keys alone take longer than the time since its
    // ticket is refused before it is replayed.
    const int64_t least = least_played_ms(parsed);
    if (now - sub.ticket.issued_ms < shortest_arrival_ms(least, s.settings.play_time_scale))
        return refuse_early(sub, s, now,
                            "the game arrived " + seconds_text(now - sub.ticket.issued_ms) +
                                " after its ticket, but its keys alone take at least " + seconds_text(least) +
                                " to play");
    return std::nullopt;
}

}  // namespace

void submit_game(const Request& request, Services& s, Responder respond) {
    // The request outlives this call: the replay ends later, in a callback, and finish runs after
    // that. The shared pointer keeps the submission alive until the last of them is done.
    auto sub = std::make_shared<Submission>();
    try {
        // Most refusals are settled here without a worker. When check returns nullopt, the answer
        // is left to the callback below or to the busy reply.
        if (auto refused = check(request, s, *sub)) return respond(std::move(*refused));
    } catch (const std::exception& e) {
        return respond(failure_response(e, s.operations, "/api/games"));
    }
    ServerStats* stats = s.operations ? &s.operations->stats() : nullptr;
    // Counted before submit, because the callback could otherwise report the game as verified
    // before it was counted as queued. If submit takes nothing, not_queued follows below.
    if (stats) stats->queued();
    const auto queued_at = std::chrono::steady_clock::now();
    const bool queued = s.workers.submit(sub->replay, [sub, &s, respond, stats, queued_at](WorkResult work) {
        if (stats) stats->verified(std::chrono::duration<double>(std::chrono::steady_clock::now() - queued_at).count());
        // The worker's callback only records the time taken and posts the rest, so finish and its
        // storage calls run where s.post runs them. s is captured by reference and must outlive
        // each queued replay.
        s.post([sub, &s, respond, work] {
            // The try block around check has been left long before this runs, so an exception from
            // finish has to be caught here for the client to get an answer.
            try {
                respond(finish(*sub, work, s));
            } catch (const std::exception& e) {
                respond(failure_response(e, s.operations, "/api/games"));
            }
        });
    });
    // A refused submit does not run the callback, so the answer is given here. The ticket has been
    // neither counted nor spent, and the same game can be posted again after the wait.
    if (!queued) {
        if (stats) stats->not_queued();
        respond(retry_response(Reason::busy, "all verifying workers are busy", s.workers.retry_after_seconds()));
    }
}

}  // namespace board
