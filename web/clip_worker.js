// Makes a game's clip away from the page: the game's recording replayed headless by
// vorlimba-clip.js, as the simulator replays it, and its last 20 seconds written as a GIF.
//
// Asked {recording, first, iterations, scale}, it answers {gif, from} (the clip's bytes and
// its first iteration) or {error}.
var ready = new Promise(function(resolve) {
  self.Module = {onRuntimeInitialized: resolve};
});
importScripts('vorlimba-clip.js');

// Calls the clip maker's `name`, which ends by unwinding the game's loop.
function unwinding(name, args) {
  try {
    Module['_' + name].apply(null, args);
  } catch (e) {
    if (e !== 'unwind') throw e;
  }
}

onmessage = function(event) {
  ready.then(function() {
    var ask = event.data;
    var size = Module.lengthBytesUTF8(ask.recording);
    var text = Module._malloc(size + 1);
    Module.stringToUTF8(ask.recording, text, size + 1);
    var good = Module._vorlimba_clip_recording(text, size);
    Module._free(text);
    if (!good) {
      postMessage({error: Module.UTF8ToString(Module._vorlimba_clip_failure())});
      return;
    }
    unwinding('vorlimba_clip_find_start', [ask.first, ask.iterations]);
    var from = Module._vorlimba_clip_from();
    unwinding('vorlimba_clip_make', [from, ask.iterations, ask.scale]);
    var length = Module._vorlimba_clip_size();
    if (!length) {
      postMessage({error: Module.UTF8ToString(Module._vorlimba_clip_failure())});
      return;
    }
    var data = Module._vorlimba_clip_data();
    var gif = Module.HEAPU8.slice(data, data + length);
    postMessage({gif: gif, from: from}, [gif.buffer]);
  }).catch(function(e) {
    postMessage({error: String(e)});
  });
};
