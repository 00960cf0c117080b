#pragma once
// Watching a recorded game: a host between the replay and the real host
// whose clock the viewer runs. The game's clock is virtual: while the game
// plays at a speed it runs that many times as fast as the real host's,
// paused it stands still, and as fast as the machine goes (or while a jump
// replays the game from its start to a level) it jumps whenever the game
// waits, as the headless host's does. The replay's keys enter by the
// game's calls of key_waiting, not by time, so the game is the same at
// every speed. The keys typed at the real host are the viewer's controls
// (program/watch_controls.h); the game never sees them.

#include <cstdint>
#include <functional>

#include "host/host.h"
#include "program/watch_controls.h"

namespace tovlak {

class WatchHost : public Host {
public:
    explicit WatchHost(Host& inner);

    // The viewer's controls, applied at once; a jump takes effect at the
    // game's next look at the keys or the clock (see jump_level).
    void command(const WatchCommand& c);
    bool paused() const { return paused_; }
    WatchSpeed speed() const { return speed_; }
    bool leave_asked() const { return leave_; }
    // The level a jump asked for goes to, 0 when none is asked.
    int jump_level() const { return jump_level_; }
    // The last level of the game, once known (0 until then): no jump goes
    // further.
    void set_last_level(int level) { last_level_ = level; }
    int last_level() const { return last_level_; }

    // The replayed game starts from its beginning (a fresh replay host
    // over this one), playing in virtual time up to the start of
    // seek_level when that is above 1, then on at the speed chosen.
    void begin_game(int seek_level);
    // play_game returned (or was broken off).
    void end_game();
    bool in_game() const { return in_game_; }
    bool seeking() const { return seek_level_ > 0; }
    // The level the game is replayed to, while seeking.
    int seek_level() const { return seek_level_; }
    // The game's clock since begin_game, in milliseconds.
    int64_t game_ms() const { return (v_ - game_origin_us_) / 1000; }
    // The level playing, 0 before the first.
    int level() const { return level_; }
    // After the game: waits, the last picture up, until the viewer asks for
    // a jump or leaves, or the real host's break comes.
    void wait_at_end();

    // Called at each look at the controls: as often as the game asks for a
    // key or waits, and a few times a second while it stands still. A
    // script may give commands from here, and the front end shows the
    // state.
    std::function<void(WatchHost&)> on_look;

    void set_display_mode(DisplayMode mode) override { inner_.set_display_mode(mode); }
    // The game's keys come from the recording: none from here.
    bool key_waiting() override;
    int read_char() override { return 3; }
    bool break_requested() override;
    int64_t monotonic_us() override;
    int64_t calendar_seconds() override { return inner_.calendar_seconds(); }
    void idle_until_us(int64_t t) override;
    void charge_drawing(int pixels) override;
    void set_tone(double hz) override;
    void write_stdout(std::string_view text) override { inner_.write_stdout(text); }

private:
    bool fast() const { return seek_level_ > 0 || speed_ == WatchSpeed::fastest; }
    // Paused, and not on the way to a level: a jump goes on while paused
    // and stands still where it lands.
    bool standing() const { return paused_ && seek_level_ == 0; }
    bool stopped() const { return leave_ || inner_broke_; }
    // Brings v_ up to the real host's clock at the speed playing.
    void catch_up();
    // From now on v_ counts on from the real host's clock as it reads now.
    void reanchor();
    // Reads the viewer's keys and gives the front end its turn; throws
    // ProgramExit to break off the game when a jump is asked.
    void look();
    // A short rest of the real host, for a game standing still.
    void rest();
    // In virtual time, the real host gets a turn now and then (its events,
    // its picture).
    void breathe();
    void sound();

    Host& inner_;
    int64_t v_ = 0;  // the game's clock, microseconds
    int64_t anchor_v_ = 0, anchor_r_ = 0;
    int64_t last_breath_r_ = 0;
    int64_t game_origin_us_ = 0;
    int64_t level_started_us_ = 0;
    bool paused_ = false;
    WatchSpeed speed_ = WatchSpeed::x1;
    int seek_level_ = 0;
    int jump_level_ = 0;
    int last_level_ = 0;
    int level_ = 0;
    bool in_game_ = false;
    bool leave_ = false;
    bool inner_broke_ = false;
    double tone_ = 0;       // the game's tone
    double tone_sent_ = 0;  // the real host's
    int64_t pixel_carry_ = 0;
};

}  // namespace tovlak
