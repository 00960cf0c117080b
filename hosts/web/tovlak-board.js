// Playing for the board that serves the page. Once the game shows its first
// picture the page asks the address of the board's all-time board
// (api/boards/all); a plain web
// server answers it with the site's own file, which names no board, and
// the page then plays as it does without one, saying nothing. With a board
// the hint line names it and offers the daily game and the hall of fame
// (the board's page). A ticket is fetched ahead of each game, between
// games, and the game takes its calendar second as it starts; the finished
// game is kept in the browser's storage at once and posted after the
// game-over screen with the player's board name (asked once, on the game's
// screen, as the window asks it) and the player key (random, made once),
// both kept in the storage too. The game never waits for the network: a
// board that does not answer costs the player only the posting, and what
// it did not take stays kept and is posted when it answers again, while
// its ticket lives. The board's lines for the player stand one at a time
// in the hint line's board note, in the window's words. The board's
// protocol (its reasons and how each is met, the bounds of what it sends
// and takes, the lines that say where a game stands) is the game module's
// (program/web_board.cpp), asked for here: this script fetches and stores.
'use strict';

window.TovlakBoard = (function () {
  // The browser's storage: the player ({ key, name }) and one item for
  // each kept game, so that tabs keeping and posting games at once never
  // write over each other's.
  const playerItem = 'tovlak-board-player';
  const gamePrefix = 'tovlak-board-game-';
  const firstBackoffMs = 15000, longestBackoffMs = 300000;
  // A ticket kept in hand longer than this is swapped for a fresh one, so
  // that a game started after a long attract cycle has its whole day.
  const ticketFreshnessMs = 30 * 60 * 1000;
  // Asking the board (its boards, a ticket), and posting a game, which the
  // board replays before it answers.
  const askMs = 10000, postMs = 60000;
  const escape = 27;

  // The board's protocol, from the game's module once it is instantiated
  // (program/web_board.cpp): a call of its tovlak_board_WHAT with the
  // strings of args on the module's stack, and its answer read back as a
  // string or a number. Called while the game sleeps, too, which Module's
  // ccall would answer with a promise.
  function ask(what, returns, args) {
    const stack = Module.stackSave();
    try {
      const given = args.map((a) => {
        if (typeof a !== 'string') return a;
        const size = Module.lengthBytesUTF8(a) + 1;
        const at = Module.stackAlloc(size);
        Module.stringToUTF8(a, at, size);
        return at;
      });
      const answer = Module['_tovlak_board_' + what](...given);
      return returns === 'string' ? Module.UTF8ToString(answer) : answer;
    } finally {
      Module.stackRestore(stack);
    }
  }
  let table = null;
  const protocol = () => table || (table = JSON.parse(ask('protocol', 'string', [])));
  const bound = (name) => protocol().bounds[name];
  // A string handed to the module, no longer than what it reads of one.
  const upTo = (s, name) => (typeof s === 'string' ? s.slice(0, bound(name) + 1) : '');
  const figure = (n) => n || 0;

  const params = new URLSearchParams(location.search);
  // The board's API lives beside the page.
  const base = new URL('.', location.href);
  const boardName = (base.host + base.pathname).replace(/\/$/, '');
  const api = (path) => new URL(path, base).href;

  let elements = null;
  let adapter = 'vga';
  let kind = params.get('daily') === '1' ? 'daily' : 'all';
  let known = 'unknown';     // 'board' or 'none' once the page knows
  let inHand = null;         // the next game's ticket, with when it came
  let gameTicket = null;     // the ticket of the game under way
  let keptThisGame = false;  // the game just over is kept, to be posted
  let fetching = false, ticketTimer = null, ticketBackoff = 0;
  let detectTimer = null, detectBackoff = 0;
  let posting = false, postAgain = false, postTimer = null, postBackoff = 0;
  const told = { unreached: false, noTicket: false, saidNoTicket: false, noName: false, adapterRefused: false };
  // Every line told, for tests.
  const lines = [];

  const longer = (ms) => (ms ? Math.min(ms * 2, longestBackoffMs) : firstBackoffMs);
  const boardWords = (k) => (k === 'daily' ? "today's board" : 'the all-time board');

  // ---- The hint line ----------------------------------------------------

  // The note holds one line, and links to watch a posted game and to share
  // it; the board's name stands before it.
  function tell(text, watch, share) {
    lines.push(text);
    if (!elements) return;
    const { note } = elements;
    note.textContent = text;
    const link = (id, words, href) => {
      note.append(' \u00b7 ');
      const a = document.createElement('a');
      a.href = href;
      a.id = id;
      a.textContent = words;
      note.append(a);
      return a;
    };
    if (watch) link('board-watch', 'watch', watch);
    if (share) {
      const a = link('board-share', 'share', share.url);
      a.addEventListener('click', (e) => {
        e.preventDefault();
        shareGame(share, a);
      });
    }
    elements.span.hidden = false;
  }

  // The system's share sheet where the browser has one, else the line and
  // the address copied to the clipboard; the link says what became of it.
  async function shareGame(share, a) {
    exported.shared = share;
    const said = (words) => {
      a.textContent = words;
      setTimeout(() => { a.textContent = 'share'; }, 4000);
    };
    if (navigator.share) {
      try {
        await navigator.share({ title: 'TOVLAK', text: share.text, url: share.url });
      } catch (err) {
        // Dismissed: nothing to say.
      }
      return;
    }
    const text = share.text + ' ' + share.url;
    try {
      await navigator.clipboard.writeText(text);
      said('copied');
    } catch (err) {
      // No clipboard for the page: the line is there to copy by hand.
      window.prompt('Copy the line to share:', text);
    }
  }

  // The line shared, with the entry's page on the board.
  function shareOf(posted, ticket) {
    if (!posted.id) return null;
    const day = new Date(ticket.calendar * 1000).toISOString().slice(0, 10);
    const text = ask('share', 'string', [posted.score, figure(posted.rankAll), figure(posted.entriesAll),
                                         figure(posted.rankDaily), figure(posted.entriesDaily), figure(posted.level),
                                         ticket.board === 'daily' ? 1 : 0, day]);
    return { text, url: new URL('board/game/' + posted.id, base).href };
  }

  // Whose game an entry is, from the board's figures of it (GET
  // api/games/ID), as the window's title says it; null when they name no
  // one.
  function entryLine(doc) {
    if (!doc || typeof doc !== 'object') return null;
    const name = textField(doc, 'name', bound('name'));
    if (!name || !whole(doc.score) || doc.score < 0) return null;
    const dayOf = (v) => (printable(v) && /^\d{4}-\d\d-\d\d/.test(v) ? v.slice(0, 10) : '');
    return ask('entry', 'string', [name, doc.score, figure(count(doc.rank)), figure(count(doc.entries)),
                                   dayOf(doc.date), dayOf(doc.day)]);
  }

  function showBoard() {
    if (!elements) return;
    elements.daily.textContent = kind === 'daily' ? 'all-time game' : 'daily game';
    if (elements.span.hidden) {
      elements.span.hidden = false;
      if (!elements.note.textContent) tell('playing for ' + boardWords(kind));
    }
  }

  function chooseKind(next) {
    if (next === kind) return;
    kind = next;
    const address = new URL(location.href);
    if (kind === 'daily') address.searchParams.set('daily', '1');
    else address.searchParams.delete('daily');
    history.replaceState(history.state, '', address.href);
    showBoard();
    tell('playing for ' + boardWords(kind) + ' from the next game on');
    // The ticket in hand is for the other board.
    inHand = null;
    told.noTicket = false;
    ticketBackoff = 0;
    fetchTicket();
  }

  // ---- Speaking to the board ----------------------------------------------

  class Unreached extends Error {}
  // An answer longer than the page reads: as good as none, as in the window.
  class TooLarge extends Unreached {}

  // The answer's bytes as text, read as they come and cut off past the
  // limit, so that a board sending without end holds no more than that.
  async function boundedText(response) {
    const reader = response.body.getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > bound('answer')) {
        reader.cancel().catch(() => {});
        throw new TooLarge('the answer is larger than ' + bound('answer') + ' bytes');
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    return new TextDecoder().decode(bytes);
  }

  // One request: { status, json } with the answer's JSON object (or null);
  // Unreached when no answer came whole.
  async function exchange(method, path, body, ms) {
    const stop = new AbortController();
    const timer = setTimeout(() => stop.abort(), ms);
    try {
      let response, text;
      try {
        response = await fetch(api(path), {
          method, cache: 'no-store', signal: stop.signal,
          headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
          body: body === undefined ? undefined : JSON.stringify(body),
        });
        text = await boundedText(response);
      } catch (err) {
        if (err instanceof TooLarge) throw err;
        throw new Unreached(stop.signal.aborted ? 'no answer in ' + ms / 1000 + ' s' : 'no connection');
      }
      let json = null;
      try {
        json = JSON.parse(text);
      } catch (err) {
        json = null;
      }
      return { status: response.status, json: json && typeof json === 'object' && !Array.isArray(json) ? json : null };
    } finally {
      clearTimeout(timer);
    }
  }

  const printable = (s) => typeof s === 'string' && /^[\x20-\x7e]*$/.test(s);
  function textField(doc, key, longest) {
    const s = doc[key];
    return printable(s) && s.length > 0 && s.length <= longest ? s : null;
  }
  // Numbers of the board's answers: whole and exact in a double, a rank or
  // a size at least 1, a score within the game's.
  const whole = (n) => Number.isSafeInteger(n);
  const count = (n) => (whole(n) && n >= 1 ? n : null);

  // The message of an error answer, safe to show: one short line.
  function errorMessage(answer) {
    const doc = answer.json || {};
    const said = typeof doc.error === 'string' ? doc.error : typeof doc.message === 'string' ? doc.message : '';
    return ask('message', 'string', [answer.status, upTo(said, 'message')]);
  }

  // How a refusal of a posted game is met: 'retry' (not now: keep it),
  // 'name' (the name is another player's), 'there' (the ticket or the
  // recording was used: the board has it) or 'never' (drop it), as the
  // module decides it from the answer's reason and status.
  function refusal(answer) {
    return ask('refusal', 'string', [answer.status, upTo(answer.json && answer.json.reason, 'reason')]);
  }

  function parseTicket(doc) {
    if (!doc) return null;
    const t = { ticket: textField(doc, 'ticket', bound('ticket')), calendar: doc.calendar,
                adapter: textField(doc, 'adapter', bound('adapter')), board: textField(doc, 'board', bound('board')),
                expires: textField(doc, 'expires', bound('date')) };
    return t.ticket && whole(t.calendar) && t.calendar >= 0 && t.adapter && (t.board === 'all' || t.board === 'daily') &&
           t.expires ? t : null;
  }

  function parsePosted(doc) {
    if (!doc || !whole(doc.score) || doc.score < 0 || doc.score > bound('score')) return null;
    const ranks = doc.ranks && typeof doc.ranks === 'object' && !Array.isArray(doc.ranks) ? doc.ranks : {};
    const sizes = doc.entries && typeof doc.entries === 'object' && !Array.isArray(doc.entries) ? doc.entries : {};
    const id = textField(doc, 'id', bound('id'));
    // A board holds its game: a size below the rank is no size.
    const size = (rank, n) => (rank && count(n) && n >= rank ? n : null);
    const rankAll = count(ranks.all), rankDaily = count(ranks.daily);
    return { id: id && ask('valid_id', 'number', [id]) ? id : null, score: doc.score, level: count(doc.level), rankAll,
             rankDaily,
             entriesAll: size(rankAll, sizes.all), entriesDaily: size(rankDaily, sizes.daily) };
  }

  // Where a posted game stands, as the window's title says it.
  function standingLine(posted, board) {
    return ask('standing', 'string', [posted.score, figure(posted.rankAll), figure(posted.entriesAll),
                                      figure(posted.rankDaily), figure(posted.entriesDaily), board === 'daily' ? 1 : 0]);
  }

  // The page's address that plays an entry's recording.
  function watchAddress(id) {
    const page = new URL(base.pathname, location.origin);
    page.search = '?replay=' + new URL('api/games/' + id + '/replay', base).pathname;
    return page.pathname + page.search;
  }

  function notReached(why) {
    if (told.unreached) return;
    told.unreached = true;
    tell('the board does not answer (' + why + '): finished games are kept for it, new ones take their seed ' +
         'from the clock');
  }
  function reached() { told.unreached = false; }

  // ---- The browser's storage ------------------------------------------------

  function stored(item) {
    try {
      return JSON.parse(localStorage.getItem(item));
    } catch (err) {
      return null;
    }
  }

  function player() {
    const p = stored(playerItem);
    const key = p && typeof p.key === 'string' && p.key.length === bound('player_key_digits') && /^[0-9a-f]+$/.test(p.key);
    return { key: key ? p.key : null, name: p && validName(p.name) ? p.name : null };
  }

  function keepPlayer(p) {
    try {
      localStorage.setItem(playerItem, JSON.stringify(p));
      return true;
    } catch (err) {
      return false;
    }
  }

  // The player key, made once; null when the storage refuses it.
  function playerKey() {
    const p = player();
    if (p.key) return p.key;
    const bytes = new Uint8Array(bound('player_key_digits') / 2);
    crypto.getRandomValues(bytes);
    p.key = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    return keepPlayer(p) && player().key === p.key ? p.key : null;
  }

  // A name the board takes.
  function validName(name) {
    return typeof name === 'string' && ask('valid_name', 'number', [upTo(name, 'name')]) === 1;
  }

  // Keeps a finished game; false when the storage refused it.
  function keep(ticket, replay) {
    const item = gamePrefix + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
    try {
      localStorage.setItem(item, JSON.stringify({ base: base.href, ticket, replay, kept: new Date().toISOString() }));
      return true;
    } catch (err) {
      tell("the game is not posted: the browser's storage did not keep it (" + (err.name || err) + ')');
      return false;
    }
  }

  // The games kept for this board, oldest first.
  function keptGames() {
    const games = [];
    let names = [];
    try {
      for (let i = 0; i < localStorage.length; ++i) names.push(localStorage.key(i));
    } catch (err) {
      names = [];
    }
    for (const item of names) {
      if (!item || !item.startsWith(gamePrefix)) continue;
      const g = stored(item);
      if (g && g.base === base.href && typeof g.replay === 'string' && parseTicket(g.ticket))
        games.push({ item, ticket: g.ticket, replay: g.replay, kept: String(g.kept) });
    }
    return games.sort((a, b) => (a.kept < b.kept ? -1 : a.kept > b.kept ? 1 : 0));
  }

  function forget(game) {
    try {
      localStorage.removeItem(game.item);
    } catch (err) {
      // Posted again later, the board says it has it.
    }
  }

  // Long past its ticket's expiry (the two clocks need not agree): a game
  // that old is dropped even if its board never answers.
  function longExpired(expires) {
    const at = Date.parse(expires);
    return Number.isFinite(at) && Date.now() > at + bound('kept_past_expiry_seconds') * 1000;
  }

  const playedHere = () => keptGames().length > 0 || player().key !== null;

  // ---- Is a board there? ------------------------------------------------------

  async function detect() {
    clearTimeout(detectTimer);
    detectTimer = null;
    if (known !== 'unknown') return;
    // Offline there is nothing to ask; the page asks once it is online.
    if (navigator.onLine === false) return;
    let answer;
    try {
      answer = await exchange('GET', 'api/boards/all?limit=1', undefined, askMs);
    } catch (err) {
      // A file too large for an answer of a board's: no board.
      if (err instanceof TooLarge) {
        known = 'none';
        return;
      }
      // A board played for here before is said not to answer; a plain web
      // server that is away is no board's business.
      if (playedHere()) {
        showBoard();
        notReached(err.message);
      }
      detectBackoff = longer(detectBackoff);
      detectTimer = setTimeout(detect, detectBackoff);
      return;
    }
    const doc = answer.json;
    const board = doc && (Array.isArray(doc.entries) || (answer.status >= 400 && typeof doc.error === 'string'));
    if (!board) {
      known = 'none';
      return;
    }
    // A board, or one that answers with an error, which the ticket it is
    // asked for then says.
    known = 'board';
    reached();
    showBoard();
    fetchTicket();
    postKept();
  }

  // ---- Tickets ------------------------------------------------------------------

  async function fetchTicket() {
    if (known !== 'board' || fetching || told.adapterRefused) return;
    clearTimeout(ticketTimer);
    ticketTimer = null;
    fetching = true;
    const wanted = kind;
    let answer = null;
    try {
      // The player key, once made, lets the board count the player's tickets.
      const key = player().key;
      answer = await exchange('POST', 'api/tickets', key ? { board: wanted, adapter, player_key: key } : { board: wanted, adapter }, askMs);
    } catch (err) {
      notReached(err.message);
    } finally {
      fetching = false;
    }
    if (answer) {
      reached();
      const ticket = answer.status === 201 ? parseTicket(answer.json) : null;
      let problem;
      if (answer.status !== 201) problem = 'the board gives no ticket: ' + errorMessage(answer);
      else if (!ticket) problem = "the board's ticket is not one the game can use";
      if (ticket && ticket.adapter !== adapter) {
        told.adapterRefused = true;
        tell("the board's games are played on the " + ticket.adapter + ' adapter, not ' + adapter +
             ': games here are not posted');
        return;
      }
      if (ticket) {
        // The player chose the other board meanwhile.
        if (wanted !== kind) return fetchTicket();
        inHand = { ...ticket, at: Date.now() };
        ticketBackoff = 0;
        told.noTicket = false;
        told.saidNoTicket = false;
        ticketTimer = setTimeout(fetchTicket, ticketFreshnessMs);
        return;
      }
      // Said once, until a ticket comes again.
      if (!told.noTicket) tell(problem);
      told.noTicket = true;
    }
    ticketBackoff = longer(ticketBackoff);
    ticketTimer = setTimeout(fetchTicket, ticketBackoff);
  }

  // ---- Posting ----------------------------------------------------------------------

  function retryPostsLater() {
    postBackoff = longer(postBackoff);
    clearTimeout(postTimer);
    postTimer = setTimeout(postKept, postBackoff);
  }

  // Posts what is kept for this board, one tab at a time, in the background.
  function postKept() {
    if (known !== 'board') return;
    if (posting) {
      postAgain = true;
      return;
    }
    posting = true;
    clearTimeout(postTimer);
    postTimer = null;
    const run = () => postAll().catch(() => {});
    const done = navigator.locks ? navigator.locks.request('tovlak-board-posting', run) : run();
    done.catch(() => {}).finally(() => {
      posting = false;
      if (postAgain) {
        postAgain = false;
        postKept();
      }
    });
  }

  async function postAll() {
    const games = keptGames();
    if (!games.length) return;
    const { name } = player();
    if (!name) {
      if (!told.noName)
        tell(games.length + (games.length === 1 ? ' game is' : ' games are') + ' kept until you give your name for ' +
             'the board');
      told.noName = true;
      return;
    }
    told.noName = false;
    const key = playerKey();
    if (!key) {
      tell("games are not posted: the browser's storage did not keep a player key");
      return;
    }
    for (const game of games)
      if (!(await postOne(game, name, key))) return;
    postBackoff = 0;
  }

  // One kept game; false when the others must wait too.
  async function postOne(game, name, key) {
    if (longExpired(game.ticket.expires)) {
      forget(game);
      tell('a kept game is dropped: its ticket expired on ' + game.ticket.expires);
      return true;
    }
    let answer;
    try {
      answer = await exchange('POST', 'api/games',
                              { ticket: game.ticket.ticket, name, player_key: key, replay: game.replay }, postMs);
    } catch (err) {
      if (!told.unreached) tell('the board does not answer (' + err.message + '): the game is kept and posted when it does');
      told.unreached = true;
      retryPostsLater();
      return false;
    }
    reached();
    if (answer.status === 201) {
      const posted = parsePosted(answer.json);
      if (!posted) {
        // Taken or not, the answer does not say: posted again, the board
        // either takes it or says it has it.
        tell("the board's answer says nothing of the game: the game is kept and tried again");
        retryPostsLater();
        return false;
      }
      forget(game);
      // A daily game is sealed while the day's game can still be played.
      tell(standingLine(posted, game.ticket.board), posted.id && game.ticket.board !== 'daily' && watchAddress(posted.id),
           shareOf(posted, game.ticket));
      return true;
    }
    const message = errorMessage(answer);
    switch (refusal(answer)) {
      case 'retry':
        tell('the game is not posted yet: ' + message + '; it is kept and tried again');
        retryPostsLater();
        return false;
      case 'name': {
        // The page asks for another name after the next game.
        const p = player();
        keepPlayer({ key: p.key, name: null });
        tell('the game is not posted: ' + message + '; it is kept: give another name after your next game');
        return false;
      }
      case 'there':
        forget(game);
        tell('the game was posted before: ' + message);
        return true;
      default:
        forget(game);
        tell('the board refuses the game: ' + message);
        return true;
    }
  }

  // ---- What the game calls ----------------------------------------------------------

  // At a real game's start: the calendar second of the ticket in hand, or
  // -1 for a seed from the clock.
  function takeTicket() {
    if (known !== 'board') return -1;
    const ticket = inHand && Date.now() - inHand.at < 23 * 3600 * 1000 ? inHand : null;
    inHand = null;
    gameTicket = ticket;
    if (!ticket) {
      if (!told.saidNoTicket) tell('no ticket from the board in hand: this game has its seed from the clock and is not posted');
      told.saidNoTicket = true;
      return -1;
    }
    return ticket.calendar;
  }

  // At its end (result 27: left with Esc, no scored game): a game played on
  // a ticket is kept at once, so that closing the tab on the game-over
  // screen loses nothing; the next game's ticket is fetched meanwhile.
  function gameEnded(replay, result) {
    const ticket = gameTicket;
    gameTicket = null;
    if (!inHand) fetchTicket();
    if (!ticket || result === escape) return;
    const { at, ...kept } = ticket;
    if (keep(kept, replay)) keptThisGame = true;
  }

  // After the game-over screen (and the name entry of the table); true
  // when the game asks for the player's board name now, which named()
  // then hands over. Either way the kept games are posted.
  function gameOver(key) {
    if (!keptThisGame) return false;
    keptThisGame = false;
    if (!player().name && key !== escape) {
      tell('type your name for the board below the table, then Enter');
      return true;
    }
    postKept();
    return false;
  }

  function named(name) {
    if (validName(name)) {
      const p = player();
      if (!keepPlayer({ key: p.key, name })) tell("your board name is not kept: the browser's storage refused it");
    }
    postKept();
  }

  // Between programs: a ticket in hand for the next game.
  function between() {
    if (!inHand) fetchTicket();
  }

  // elements: the hint line's board span, the board's name, its note and
  // the daily and hall of fame links; gameAdapter: the adapter the games are played on. The
  // board is asked for once start() is called.
  function attach(given, gameAdapter) {
    elements = given;
    adapter = gameAdapter;
    elements.name.textContent = 'board ' + boardName;
    elements.daily.addEventListener('click', (e) => {
      e.preventDefault();
      chooseKind(kind === 'daily' ? 'all' : 'daily');
    });
    elements.fame.href = api('board');
    window.addEventListener('online', () => {
      if (!started) return;
      if (known === 'unknown') detect();
      else postKept();
    });
  }

  let started = false;
  function start() {
    if (started) return;
    started = true;
    detect();
  }

  const exported = {
    attach, start, takeTicket, gameEnded, gameOver, named, between, entryLine, bound,
    // For tests: the last game shared.
    shared: null,
    // For tests: what the page knows of the board and what it told. The
    // kept games and the name are read through the game's module, so only
    // once the game runs (start()): a test may ask as soon as the page loads.
    state: () => ({ known, kind, calendar: inHand ? inHand.calendar : null, kept: started ? keptGames().length : 0,
                    name: started ? player().name : null }),
    lines,
  };
  return exported;
})();
