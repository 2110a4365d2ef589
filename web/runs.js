// The page's runs: a shared run's playback buttons, each game's link and clip once it is over,
// and the games kept in the browser's own storage (IndexedDB): the last 50 and every one that
// reached the ending. The game (runs_library.js) calls in through window.vorlimbaRuns.
(function(root) {
  'use strict';

  // The runs to drop from `runs` ({started, ending, compact}, in any order), by the rule every
  // front end keeps its games by (the game's own, in vorlimba.wasm): all but the last 50 and
  // those that reached the ending, never more than a stated size in all.
  function runsToDrop(runs) {
    var game = root.Module;
    var list = runs.map(function(r) {
      return r.started + ' ' + (r.ending ? 1 : 0) + ' ' + (r.compact || '').length;
    }).join('\n');
    var size = game.lengthBytesUTF8(list) + 1;
    var text = game._malloc(size);
    game.stringToUTF8(list, text, size);
    var dropped = game.UTF8ToString(game._vorlimba_runs_to_drop(text));
    game._free(text);
    var starts = {};
    dropped.split('\n').forEach(function(s) { if (s) starts[s] = true; });
    return runs.filter(function(r) { return starts[String(r.started)]; });
  }

  // --- Storage -----------------------------------------------------------------------------

  // The store of kept runs, each {started, ending, iterations, compact}, keyed by its start
  // (milliseconds since 1970). Every operation gives a promise; a failure rejects it.
  function openStore() {
    return new Promise(function(resolve, reject) {
      var request = root.indexedDB.open('vorlimba', 1);
      request.onupgradeneeded = function() {
        request.result.createObjectStore('runs', {keyPath: 'started'});
      };
      request.onsuccess = function() { resolve(request.result); };
      request.onerror = function() { reject(request.error); };
      request.onblocked = function() { reject(new Error('the store is held by another page')); };
    });
  }

  function transaction(db, mode, work) {
    return new Promise(function(resolve, reject) {
      var t = db.transaction('runs', mode);
      var result = work(t.objectStore('runs'));
      t.oncomplete = function() { resolve(result && result.result); };
      t.onerror = function() { reject(t.error); };
      t.onabort = function() { reject(t.error || new Error('the store refused the run')); };
    });
  }

  var store = null;
  function theStore() {
    if (!store) store = openStore();
    return store;
  }

  // Keeps `run`, then drops what the rule says to.
  function keep(run) {
    return theStore().then(function(db) {
      return transaction(db, 'readwrite', function(runs) { runs.put(run); }).then(function() {
        return list();
      }).then(function(all) {
        var dropped = runsToDrop(all);
        if (!dropped.length) return all.length;
        return transaction(db, 'readwrite', function(runs) {
          dropped.forEach(function(r) { runs.delete(r.started); });
        }).then(function() { return all.length - dropped.length; });
      });
    });
  }

  // Every kept run, oldest first.
  function list() {
    return theStore().then(function(db) {
      return transaction(db, 'readonly', function(runs) { return runs.getAll(); });
    });
  }

  // --- The page ------------------------------------------------------------------------------

  function element(id) { return root.document.getElementById(id); }

  // One notice at a time, over the page's top; a click takes it away.
  function notice(text) {
    var box = element('notice');
    if (!box) return;
    box.textContent = text;
    box.hidden = false;
  }

  var storageTold = false;
  function storageFailed(error) {
    if (storageTold) return;
    storageTold = true;
    notice('This browser does not keep your games: its storage refused them (' +
           (error && error.name || 'an error') + '). Playing goes on.');
  }

  // The playback of a shared run: speed 1, 2 or 4, and paused or not.
  var playback = {speed: 1, paused: false};
  var SPEEDS = [1, 2, 4];

  function showPlayback() {
    if (root.vorlimbaWake) root.vorlimbaWake();
    element('playpause').textContent = playback.paused ? 'Resume' : 'Pause';
    element('speed').textContent = 'Speed x' + playback.speed;
  }

  // The page's address without its fragment, and with the run after "#run=".
  function pageAddress() {
    return root.location.href.replace(/#.*$/, '');
  }

  function reload(withRun) {
    if (!withRun) root.history.replaceState(null, '', pageAddress());
    root.location.reload();
  }

  // The page's factor: device pixels per game pixel, at most 3 for a clip.
  function clipScale() {
    var box = element('game').getBoundingClientRect();
    var factor = Math.round(box.width * (root.devicePixelRatio || 1) / 180);
    return Math.max(1, Math.min(3, factor));
  }

  function stamp(date) {
    function two(n) { return (n < 10 ? '0' : '') + n; }
    return date.getFullYear() + two(date.getMonth() + 1) + two(date.getDate()) + '-' +
        two(date.getHours()) + two(date.getMinutes()) + two(date.getSeconds());
  }

  var lastGame = null;
  var api = {
    runsToDrop: runsToDrop,
    keep: keep,
    list: list,
    notice: notice,
    // The last clip made, for whoever asks: {gif, from, iterations, scale}.
    lastClip: null,

    fragment: function() {
      var hash = root.location.hash;
      return hash.indexOf('#run=') === 0 ? hash : '';
    },

    playbackAsk: function() { return playback.speed + (playback.paused ? 8 : 0); },

    // 1: a shared run plays back; 2: it is over.
    playbackState: function(state) {
      element('hint').textContent = state === 1 ? 'A shared run plays' : 'The shared run is over';
      ['playpause', 'speed', 'restart', 'play'].forEach(function(id) {
        element(id).hidden = state === 2 && (id === 'playpause' || id === 'speed');
      });
      showPlayback();
    },

    gameEnded: function(game) {
      lastGame = game;
      var link = element('copylink');
      link.href = pageAddress() + '#run=' + game.compact;
      link.hidden = false;
      element('saveclip').hidden = false;
      return keep({started: game.started, ending: game.ending, iterations: game.iterations,
                   compact: game.compact}).catch(storageFailed);
    },

    // Makes the clip of `game` ({recording, first, iterations}; the last game's when none) in
    // a worker: a promise of {gif, from, iterations, scale}.
    makeClip: function(game) {
      game = game || lastGame;
      var scale = clipScale();
      return new Promise(function(resolve, reject) {
        var worker = new Worker('clip_worker.js');
        worker.onmessage = function(e) {
          worker.terminate();
          if (e.data.error) {
            reject(new Error(e.data.error));
            return;
          }
          resolve({gif: e.data.gif, from: e.data.from, iterations: game.iterations, scale: scale});
        };
        worker.onerror = function(e) {
          e.preventDefault();
          worker.terminate();
          reject(new Error(e.message || 'the clip maker failed'));
        };
        worker.postMessage({recording: game.recording, first: game.first,
                            iterations: game.iterations, scale: scale});
      });
    },

    // Saves the clip of `game` (the last game's when none) as a GIF download, as the Save clip
    // button and the menu's Save clip do; one at a time.
    saveClip: function(game) {
      var save = element('saveclip');
      if (!(game || lastGame) || save.dataset.busy) return;
      save.dataset.busy = 'true';
      api.makeClip(game).then(function(clip) {
        api.lastClip = clip;
        var url = URL.createObjectURL(new Blob([clip.gif], {type: 'image/gif'}));
        var a = root.document.createElement('a');
        a.href = url;
        a.download = 'vorlimba-' + stamp(new Date()) + '.gif';
        root.document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
      }, function(error) {
        notice('The clip could not be made: ' + error.message);
      }).then(function() { delete save.dataset.busy; });
    },
  };
  root.vorlimbaRuns = api;

  // The buttons, once the page is there. Like the page's other buttons they never take the
  // keyboard's focus from the game.
  function wire() {
    ['playpause', 'speed', 'restart', 'play', 'copylink', 'saveclip'].forEach(function(id) {
      element(id).addEventListener('mousedown', function(e) { e.preventDefault(); });
    });
    element('notice').addEventListener('click', function() { element('notice').hidden = true; });
    element('playpause').addEventListener('click', function() {
      playback.paused = !playback.paused;
      showPlayback();
    });
    element('speed').addEventListener('click', function() {
      playback.speed = SPEEDS[(SPEEDS.indexOf(playback.speed) + 1) % SPEEDS.length];
      showPlayback();
    });
    // A shared run pauses as a game does when the page is hidden.
    root.document.addEventListener('visibilitychange', function() {
      if (!root.document.hidden || element('playpause').hidden || playback.paused) return;
      playback.paused = true;
      showPlayback();
    });
    element('restart').addEventListener('click', function() { reload(true); });
    element('play').addEventListener('click', function() { reload(false); });
    var link = element('copylink');
    link.addEventListener('click', function(e) {
      e.preventDefault();
      var done = function() { notice('The link to this run is copied.'); };
      var failed = function() {
        notice('The link could not be copied here: the button is the link (right-click it).');
      };
      if (root.navigator.clipboard && root.navigator.clipboard.writeText) {
        root.navigator.clipboard.writeText(link.href).then(done, failed);
      } else {
        failed();
      }
    });
    element('saveclip').addEventListener('click', function() { api.saveClip(null); });
  }
  if (root.document) {
    if (root.document.readyState === 'loading') {
      root.document.addEventListener('DOMContentLoaded', wire);
    } else {
      wire();
    }
  }
})(typeof window !== 'undefined' ? window : globalThis);
