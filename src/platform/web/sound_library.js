// The page's side of the sound: Web Audio, started by the player's first key, touch or click
// (browsers allow no sound before one), the game's sounds as buffers, M to mute (the
// platform's table of keys hears it, on the key the layout labels M), and the volume and the
// mute kept in the page's local storage as `vorlimba.volume` (0 to 100, 70 unless set) and
// `vorlimba.muted` (true or false). A stored value that makes no sense is one warning on the
// console, and the default counts. `window.vorlimbaSound` lets the page's
// own controls mute and unmute: toggleMute(), setMuted(b), muted(), setVolume(v), volume().
//
// A running audio context costs the browser a share of a core even in silence, so it runs
// only while there is something to hear: it is suspended once all has been silent for 2 s,
// at once (after a short fade) in a pause, in a hidden tab, and muted or at volume 0, and
// resumed by the next sound that can be heard.
mergeInto(LibraryManager.library, {
  $VorlimbaSound: {
    context: null,
    gain: null,
    started: false,
    buffers: [],  // the samples of each sound, by number
    made: [],     // the same as AudioBuffers
    playing: [],
    volume: 70,
    muted: false,
    resting: null,  // the timer that suspends the context after a silence
    everRan: false,  // whether the context has run since the first key, touch or click

    init: function() {
      var sound = VorlimbaSound;
      if (sound.started) return;
      sound.started = true;
      sound.volume = sound.load('vorlimba.volume', function(text) {
        return /^[0-9]{1,3}$/.test(text) && Number(text) <= 100 ? Number(text) : null;
      }, 70, 'a whole number from 0 to 100');
      sound.muted = sound.load('vorlimba.muted', function(text) {
        return text == 'true' ? true : text == 'false' ? false : null;
      }, false, 'true or false');
      var begin = function() { sound.begin(); };
      document.addEventListener('visibilitychange', function() {
        if (document.hidden) sound.hush();
      });
      ['keydown', 'pointerdown', 'touchstart', 'mousedown'].forEach(function(type) {
        window.addEventListener(type, begin, true);
      });
      // For the page's tests: whether the sound runs.
      window.VorlimbaSoundState = function() {
        return sound.context ? sound.context.state : 'none';
      };
      window.vorlimbaSound = {
        toggleMute: function() { sound.setMuted(!sound.muted); },
        setMuted: function(muted) { sound.setMuted(!!muted); },
        muted: function() { return sound.muted; },
        setVolume: function(volume) { sound.setVolume(volume); },
        volume: function() { return sound.volume; },
      };
    },

    load: function(key, parse, fallback, expected) {
      var text = null;
      try {
        text = window.localStorage.getItem(key);
      } catch (e) {
        return fallback;  // storage turned off: the defaults, and nothing is kept
      }
      if (text === null) return fallback;
      var value = parse(text);
      if (value === null) {
        console.warn('vorlimba: ignoring the stored ' + key + ': it must be ' + expected +
                     ', not ' + JSON.stringify(text.slice(0, 80)));
        return fallback;
      }
      return value;
    },

    store: function(key, value) {
      try {
        window.localStorage.setItem(key, String(value));
      } catch (e) {
        console.warn('vorlimba: cannot keep ' + key + ': ' + e.message);
      }
    },

    // The first key, touch or click makes (or wakes) the page's sound.
    begin: function() {
      var sound = VorlimbaSound;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      if (!sound.context) {
        try {
          sound.context = new Context({sampleRate: 48000});
        } catch (e) {
          sound.context = new Context();  // the browser resamples the sounds
        }
        sound.gain = sound.context.createGain();
        sound.gain.gain.value = sound.level();
        sound.gain.connect(sound.limiter(sound.context));
        sound.context.onstatechange = function() {
          if (sound.context.state == 'running') sound.everRan = true;
        };
        if (sound.context.state == 'running') sound.everRan = true;
      }
      // The first key, touch or click starts the sound; later ones wake it only for a sound
      // that waits (a browser that let no sound resume it without one).
      if (sound.context.state == 'suspended' && (!sound.everRan || sound.playing.length)) {
        sound.wake();
      }
      if (!sound.playing.length && sound.resting === null) sound.restIn(2000);
    },

    wake: function() {
      var sound = VorlimbaSound;
      if (sound.context.state != 'suspended') return;
      var resumed = sound.context.resume();
      if (resumed && resumed.catch) resumed.catch(function() {});
    },

    // Suspends the context `ms` from now unless something plays then (null: not at all).
    restIn: function(ms) {
      var sound = VorlimbaSound;
      if (sound.resting !== null) clearTimeout(sound.resting);
      sound.resting = null;
      if (ms === null || !sound.context) return;
      sound.resting = setTimeout(function() {
        sound.resting = null;
        if (sound.playing.length == 0 && sound.context.state == 'running') {
          sound.context.suspend();
        }
      }, ms);
    },

    // Fades out every sound playing and suspends the context once they are gone.
    hush: function() {
      var sound = VorlimbaSound;
      if (!sound.context) return;
      var now = sound.context.currentTime;
      sound.playing.forEach(function(playing) {
        playing.fade.gain.cancelScheduledValues(now);
        playing.fade.gain.setValueAtTime(playing.fade.gain.value, now);
        playing.fade.gain.linearRampToValueAtTime(0, now + 0.01);
        playing.source.stop(now + 0.011);
      });
      // The sounds end as they stop; a suspended context ends none, so they are let go here.
      sound.playing = [];
      sound.restIn(50);
    },

    // The mix's last stage, as in the window: up to three quarters of full scale a sample
    // passes as it is; above, it bends smoothly towards full scale, which it never reaches,
    // so that sounds meeting at their loudest are not clipped flat. A wave shaper takes
    // -1 to 1, so the mix comes to it at a quarter of its size, and it bends up to four times
    // full scale.
    limiter: function(context) {
      var quarter = context.createGain();
      quarter.gain.value = 0.25;
      var shaper = context.createWaveShaper();
      var points = 8193;
      var curve = new Float32Array(points);
      var knee = 24576 / 32768, room = 1 - knee;
      for (var i = 0; i < points; ++i) {
        var x = 4 * (2 * i / (points - 1) - 1);
        var size = Math.abs(x);
        var bent = size <= knee ? size : knee + room * (size - knee) / (size - knee + room);
        curve[i] = x < 0 ? -bent : bent;
      }
      shaper.curve = curve;
      quarter.connect(shaper);
      shaper.connect(context.destination);
      return quarter;
    },

    audible: function() {
      var sound = VorlimbaSound;
      return !sound.muted && sound.volume > 0;
    },

    // Loudness follows the square of the volume, as in the window.
    level: function() {
      var sound = VorlimbaSound;
      return sound.muted ? 0 : (sound.volume * sound.volume) / 10000;
    },

    // A change of level fades over a few milliseconds rather than clicking.
    apply: function() {
      var sound = VorlimbaSound;
      if (!sound.gain) return;
      var now = sound.context.currentTime;
      sound.gain.gain.cancelScheduledValues(now);
      sound.gain.gain.setValueAtTime(sound.gain.gain.value, now);
      sound.gain.gain.linearRampToValueAtTime(sound.level(), now + 0.01);
    },

    setMuted: function(muted) {
      var sound = VorlimbaSound;
      sound.muted = muted;
      sound.store('vorlimba.muted', muted);
      sound.apply();
      if (!sound.audible()) sound.hush();
    },

    setVolume: function(volume) {
      var sound = VorlimbaSound;
      volume = Math.round(Number(volume));
      if (!(volume >= 0 && volume <= 100)) return;
      sound.volume = volume;
      sound.store('vorlimba.volume', volume);
      sound.apply();
      if (!sound.audible()) sound.hush();
    },

    buffer: function(id) {
      var sound = VorlimbaSound;
      if (!sound.made[id]) {
        var samples = sound.buffers[id];
        var made = sound.context.createBuffer(1, samples.length, 48000);
        var data = made.getChannelData(0);
        for (var i = 0; i < samples.length; ++i) data[i] = samples[i] / 32768;
        sound.made[id] = made;
      }
      return sound.made[id];
    },
  },

  vorlimba_sound_start__deps: ['$VorlimbaSound'],
  vorlimba_sound_start: function() {
    VorlimbaSound.init();
  },

  // The volume and the mute, for the pause menu, which also sets the volume.
  vorlimba_sound_volume__deps: ['$VorlimbaSound'],
  vorlimba_sound_volume: function() {
    return VorlimbaSound.volume;
  },

  vorlimba_sound_muted__deps: ['$VorlimbaSound'],
  vorlimba_sound_muted: function() {
    return VorlimbaSound.muted ? 1 : 0;
  },

  vorlimba_sound_set_volume__deps: ['$VorlimbaSound'],
  vorlimba_sound_set_volume: function(volume) {
    VorlimbaSound.setVolume(volume);
  },

  vorlimba_sound_define__deps: ['$VorlimbaSound'],
  vorlimba_sound_define: function(id, samples, count) {
    VorlimbaSound.buffers[id] = HEAP16.slice(samples >> 1, (samples >> 1) + count);
  },

  vorlimba_sound_play__deps: ['$VorlimbaSound'],
  vorlimba_sound_play: function(id, name, size) {
    var sound = VorlimbaSound;
    // Before the first key, touch or click there is no sound; a context still waking from it
    // plays the sound as soon as it is awake.
    if (!sound.context || sound.context.state == 'closed') return;
    var watcher = window.vorlimbaTest;
    if (watcher && watcher.sound) watcher.sound(UTF8ToString(name, size));
    if (!sound.audible()) return;
    sound.restIn(null);
    sound.wake();
    var source = sound.context.createBufferSource();
    source.buffer = sound.buffer(id);
    // Each sound has a gain of its own, so that a pause can fade it out alone.
    var fade = sound.context.createGain();
    source.connect(fade);
    fade.connect(sound.gain);
    source.start();
    var playing = {source: source, fade: fade};
    sound.playing.push(playing);
    source.onended = function() {
      var at = sound.playing.indexOf(playing);
      fade.disconnect();
      if (at < 0) return;  // let go by a hush, which suspends on its own time
      sound.playing.splice(at, 1);
      if (sound.playing.length == 0) sound.restIn(2000);
    };
  },

  vorlimba_toggle_mute__deps: ['$VorlimbaSound'],
  vorlimba_toggle_mute: function() {
    VorlimbaSound.setMuted(!VorlimbaSound.muted);
  },

  vorlimba_sound_hold__deps: ['$VorlimbaSound'],
  vorlimba_sound_hold: function() {
    VorlimbaSound.hush();
  },
});
