// The page's side of its runs: the shared run in the address, the browser's compression in
// place of zlib, the playback's buttons, and each game handed to the page (runs.js) as it ends.
mergeInto(LibraryManager.library, {
  $VorlimbaRuns: {
    bytes: null,  // the result of the last deflate or inflate, until it is taken

    // The bytes of `stream`, read whole; null past `limit` bytes or on a damaged stream.
    read: async function(stream, limit) {
      var reader = stream.getReader();
      reader.closed.catch(function() {});
      var parts = [], size = 0;
      for (;;) {
        var next = await reader.read();
        if (next.done) break;
        size += next.value.length;
        if (size > limit) {
          reader.cancel().catch(function() {});
          return null;
        }
        parts.push(next.value);
      }
      var out = new Uint8Array(size), at = 0;
      parts.forEach(function(p) { out.set(p, at); at += p.length; });
      return out;
    },

    // `data` through a CompressionStream or DecompressionStream of zlib's form ("deflate").
    code: function(kind, data, limit) {
      return VorlimbaRuns.read(new Blob([data]).stream().pipeThrough(new kind('deflate')), limit);
    },

    // Waits for what `start` begins (a promise of the bytes, or of null) with the game asleep
    // meanwhile. (As the game wakes, its call comes again, and is answered without `start`.)
    await: function(start) {
      return Asyncify.handleSleep(function(wakeUp) {
        var promise;
        try {
          promise = start();
        } catch (e) {
          promise = Promise.resolve(null);
        }
        promise.then(function(bytes) {
          VorlimbaRuns.bytes = bytes;
          wakeUp(bytes ? bytes.length : -1);
        }, function() {
          VorlimbaRuns.bytes = null;
          wakeUp(-1);
        });
      });
    },
  },

  vorlimba_run_fragment_size: function() {
    var runs = window.vorlimbaRuns;
    var fragment = runs ? runs.fragment() : '';
    return fragment ? lengthBytesUTF8(fragment) : 0;
  },

  vorlimba_run_fragment_copy: function(out, size) {
    stringToUTF8(window.vorlimbaRuns.fragment(), out, size + 1);
  },

  vorlimba_run_notice: function(text) {
    if (window.vorlimbaRuns) window.vorlimbaRuns.notice(UTF8ToString(text));
  },

  vorlimba_deflate__deps: ['$VorlimbaRuns'],
  vorlimba_deflate: function(data, size) {
    return VorlimbaRuns.await(function() {
      return VorlimbaRuns.code(CompressionStream, HEAPU8.slice(data, data + size), Infinity);
    });
  },

  vorlimba_inflate__deps: ['$VorlimbaRuns'],
  vorlimba_inflate: function(data, size, limit) {
    return VorlimbaRuns.await(function() {
      return VorlimbaRuns.code(DecompressionStream, HEAPU8.slice(data, data + size), limit);
    });
  },

  vorlimba_take_bytes__deps: ['$VorlimbaRuns'],
  vorlimba_take_bytes: function(out) {
    if (VorlimbaRuns.bytes) HEAPU8.set(VorlimbaRuns.bytes, out);
    VorlimbaRuns.bytes = null;
  },

  vorlimba_playback_ask: function() {
    return window.vorlimbaRuns ? window.vorlimbaRuns.playbackAsk() : 1;
  },

  vorlimba_playback_state: function(state) {
    if (window.vorlimbaRuns) window.vorlimbaRuns.playbackState(state);
  },

  // The viewer's choice at the end of a shared run loads the page anew: until then the game
  // sleeps.
  vorlimba_playback_wait: function() {
    return Asyncify.handleSleep(function() {});
  },

  vorlimba_game_ended: function(compact, recording, recordingSize, first, iterations, ending,
                                started) {
    if (!window.vorlimbaRuns) return;
    window.vorlimbaRuns.gameEnded({
      compact: UTF8ToString(compact),
      recording: UTF8ToString(recording, recordingSize),
      first: first,
      iterations: iterations,
      ending: ending != 0,
      started: started,
    });
  },

  vorlimba_save_clip: function(recording, recordingSize, first, iterations) {
    if (!window.vorlimbaRuns) return;
    window.vorlimbaRuns.saveClip(recording ? {
      recording: UTF8ToString(recording, recordingSize),
      first: first,
      iterations: iterations,
    } : null);
  },

  vorlimba_wall_clock: function() {
    return Date.now();
  },
});
