// The score file in the browser's storage (IndexedDB), shared by every tab
// of the page. The bytes are those of TOVLAK.SCR: ten records of a 40-byte
// name, a 32-bit score and a 16-bit level, little-endian. A save reads the
// stored table and puts the game's new entry into it within one
// transaction, which the browser runs after or before any other tab's,
// never across it: two tabs that each save an entry keep both.
//
// The database is laid out as the folder /scores of the page's files was
// kept before (database "/scores", store FILE_DATA, the file's path as key,
// { timestamp, mode, contents }), so a table kept by an older page is read.
'use strict';

window.TovlakScores = (function () {
  const databaseName = '/scores';
  const version = 21;
  const storeName = 'FILE_DATA';
  const key = '/scores/TOVLAK.SCR';
  const recordSize = 46, records = 10, fileSize = recordSize * records;
  const regularFileMode = 0o100666;

  let opened = null;
  function database() {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open(databaseName, version);
        request.onupgradeneeded = () => {
          const db = request.result;
          const store = db.objectStoreNames.contains(storeName)
            ? request.transaction.objectStore(storeName) : db.createObjectStore(storeName);
          if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new Error('the storage is held by an older copy of the page'));
      });
      opened.catch(() => { opened = null; });
    }
    return opened;
  }

  // Runs work(store, finish) in one transaction of the given mode; resolves
  // with what finish was given once the transaction has committed.
  function transaction(mode, work) {
    return database().then((db) => new Promise((resolve, reject) => {
      const tx = db.transaction(storeName, mode);
      let result = null;
      tx.oncomplete = () => resolve(result);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('the save was broken off'));
      work(tx.objectStore(storeName), (r) => { result = r; });
    }));
  }

  function contentsOf(value) {
    const bytes = value && value.contents ? new Uint8Array(value.contents) : null;
    return bytes && bytes.length === fileSize ? bytes : null;
  }

  function entry(bytes) { return { contents: bytes, timestamp: new Date(), mode: regularFileMode }; }

  // ---- The table's rule -----------------------------------------------------

  const view = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const scoreAt = (bytes, i) => view(bytes).getInt32(i * recordSize + 40, true);

  // A record's name (up to its zero byte), score and level, as a key.
  function identity(bytes, i) {
    const at = i * recordSize;
    let end = at;
    while (end < at + 40 && bytes[end] !== 0) ++end;
    return Array.from(bytes.subarray(at, end)).join(',') + '/' + scoreAt(bytes, i) + '/' +
      view(bytes).getInt16(at + 44, true);
  }

  // The records of table that base lacks, counted with their repeats: the
  // entries a game added to the table it had read.
  function added(table, base) {
    const left = new Map();
    for (let i = 0; i < records; ++i) {
      const id = identity(base, i);
      left.set(id, (left.get(id) || 0) + 1);
    }
    const found = [];
    for (let i = 0; i < records; ++i) {
      const id = identity(table, i);
      if (left.get(id)) left.set(id, left.get(id) - 1);
      else found.push(table.slice(i * recordSize, (i + 1) * recordSize));
    }
    return found;
  }

  // Inserts a record as the game does: it qualifies only above the tenth
  // score, and goes directly below the last of the first nine whose score
  // is at least its own (to the top when there is none); the tenth drops.
  function insert(table, record) {
    const score = view(record).getInt32(40, true);
    if (score <= scoreAt(table, 9)) return false;
    let i = 8;
    while (i >= 0 && scoreAt(table, i) < score) --i;
    const place = i + 1;
    table.copyWithin((place + 1) * recordSize, place * recordSize, 9 * recordSize);
    table.set(record, place * recordSize);
    return true;
  }

  function same(a, b) { return a.length === b.length && a.every((v, i) => v === b[i]); }

  // ---- What the page uses ---------------------------------------------------

  return {
    fileSize,
    insert,
    // The stored table, or null when none is kept.
    read() {
      return transaction('readonly', (store, finish) => {
        store.get(key).onsuccess = (e) => finish(contentsOf(e.target.result));
      });
    },
    // Keeps what the game saved (table, after it read base; base null when
    // there was no table to read) and resolves with the table now kept:
    // the stored one with the entries the game added, or the game's own
    // when nothing is stored. A table made while another tab kept one
    // yields to that one, as the game's first save does to a file another
    // copy wrote meanwhile.
    save(table, base) {
      return transaction('readwrite', (store, finish) => {
        store.get(key).onsuccess = (e) => {
          const stored = contentsOf(e.target.result);
          if (!stored) {
            store.put(entry(table), key);
            finish(table);
            return;
          }
          const merged = stored.slice();
          if (base) for (const record of added(table, base)) insert(merged, record);
          if (!same(merged, stored)) store.put(entry(merged), key);
          finish(merged);
        };
      });
    },
    // Keeps table as it is (a score file dropped on the page).
    replace(table) {
      return transaction('readwrite', (store, finish) => {
        store.put(entry(table), key);
        finish(table);
      });
    },
  };
})();
