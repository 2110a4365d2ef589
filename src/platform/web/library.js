// The page's side of the web backend: its timers and waits, putting frames on the canvas,
// noticing gamepads, and the watcher a test page may install.
mergeInto(LibraryManager.library, {
  $VorlimbaPage: {
    canvas: null,
    context: null,
    image: null,
    // The sleep under way: `wake` resumes the game. A timer's sleep ends when its timer fires
    // (`until` is null); a sleep until a moment ends once performance.now() reaches `until`, and
    // an idle one at the first event from the page instead, though not before `earliest`.
    wake: null,
    until: null,
    earliest: 0,
    idle: false,
    // Each timer set has its own number, so that one left over from before is ignored when it
    // fires; `timed` says a timer is set, due at `due`.
    armed: 0,
    timed: false,
    due: 0,
    // A hidden tab's timers are held to about one a second, a worker's are not: behind another
    // tab the game runs on a worker's timer, as a minimised window runs on. In sight it uses
    // the page's own timers, which cost less.
    worker: null,
    // Messages the page posts to itself, each running the next of `posted` in a task of its
    // own at once.
    channel: null,
    posted: [],
    gamepadsSeen: false,

    start: function() {
      var page = VorlimbaPage;
      page.canvas = document.getElementById('game');
      // A canvas drawn out of step with the page's own painting costs the browser about half
      // as much per frame.
      page.context = page.canvas.getContext('2d', {alpha: false, desynchronized: true});
      page.image = page.context.createImageData(180, 180);
      window.addEventListener('gamepadconnected', function() {
        page.gamepadsSeen = true;
        page.eventCame();
      });
      page.channel = new MessageChannel();
      page.channel.port1.onmessage = function() {
        var then = page.posted.shift();
        if (then) then();
      };
      try {
        var source = 'onmessage = function(e) {' +
            ' setTimeout(function() { postMessage(e.data.armed); }, e.data.delay); };';
        page.worker = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
        page.worker.onmessage = function(e) { page.fired(e.data); };
        // Where workers are not allowed, the page's own timers keep the time.
        page.worker.onerror = function(e) {
          e.preventDefault();
          page.worker = null;
          page.rearm();
        };
      } catch (e) {
        page.worker = null;
      }
      // The page's own buttons (a shared run's pause and speed) wake an idle game as a key does.
      window.vorlimbaWake = function() { page.eventCame(); };
      // The sleep goes on with the other kind of timer.
      document.addEventListener('visibilitychange', function() { page.rearm(); });
    },

    post: function(then) {
      VorlimbaPage.posted.push(then);
      VorlimbaPage.channel.port2.postMessage(0);
    },

    // Sets a timer of `delay` whole milliseconds for the sleep under way. Browsers take a
    // longer delay than 2^31 - 1 ms (a paused game's "until an event") as none at all.
    arm: function(delay) {
      var page = VorlimbaPage;
      delay = Math.min(delay, 0x7fffffff);
      var armed = ++page.armed;
      page.timed = true;
      page.due = performance.now() + delay;
      if (document.hidden && page.worker) {
        page.worker.postMessage({delay: delay, armed: armed});
        return;
      }
      var timer = function() { setTimeout(function() { page.fired(armed); }, delay); };
      // A timer set while a timer's callback runs is held to 4 ms or more once such timers nest
      // deep enough, and the game sets each of its timers from the one that woke it: a shorter
      // one is set from a task of its own.
      if (delay < 4) {
        page.post(function() {
          if (armed == page.armed) timer();
        });
      } else {
        timer();
      }
    },

    // The timer of a sleep under way is set again, for what is left of it.
    rearm: function() {
      var page = VorlimbaPage;
      if (page.wake && page.timed) page.arm(Math.max(0, Math.ceil(page.due - performance.now())));
    },

    // An event ends an idle sleep, at once or as soon as the frame may be shown.
    eventCame: function() {
      var page = VorlimbaPage;
      if (!page.wake || !page.idle) return;
      page.idle = false;
      page.until = Math.min(page.until, page.earliest);
      page.arm(Math.max(0, Math.ceil(page.until - performance.now())));
    },

    fired: function(armed) {
      var page = VorlimbaPage;
      if (!page.wake || armed != page.armed) return;
      page.timed = false;
      var now = performance.now();
      if (page.until !== null && now < page.until) {
        page.arm(Math.max(1, Math.ceil(page.until - now)));
        return;
      }
      page.resume(now);
    },

    resume: function(value) {
      var page = VorlimbaPage;
      var wake = page.wake;
      page.wake = null;
      page.until = null;
      page.idle = false;
      wake(value);
    },

    // Starts a sleep until `until`, or of `delay` milliseconds if `until` is null.
    sleep: function(wakeUp, delay, until, idle, earliest) {
      var page = VorlimbaPage;
      page.wake = wakeUp;
      page.until = until;
      page.idle = idle;
      page.earliest = earliest;
      page.arm(delay);
      var watcher = window.vorlimbaTest;
      if (idle && watcher && watcher.asleep) watcher.asleep();
    },
  },

  vorlimba_start_page__deps: ['$VorlimbaPage'],
  vorlimba_start_page: function() {
    VorlimbaPage.start();
  },

  vorlimba_timer__deps: ['$VorlimbaPage'],
  vorlimba_timer: function(delay) {
    return Asyncify.handleSleep(function(wakeUp) {
      VorlimbaPage.sleep(wakeUp, delay, null, false, 0);
    });
  },

  vorlimba_sleep_until__deps: ['$VorlimbaPage'],
  vorlimba_sleep_until: function(deadline) {
    return Asyncify.handleSleep(function(wakeUp) {
      var delay = Math.max(0, Math.ceil(deadline - performance.now()));
      VorlimbaPage.sleep(wakeUp, delay, deadline, false, 0);
    });
  },

  vorlimba_idle_until__deps: ['$VorlimbaPage'],
  vorlimba_idle_until: function(earliest, deadline) {
    return Asyncify.handleSleep(function(wakeUp) {
      var delay = Math.max(0, Math.ceil(deadline - performance.now()));
      VorlimbaPage.sleep(wakeUp, delay, deadline, true, earliest);
    });
  },

  vorlimba_input_arrived__deps: ['$VorlimbaPage'],
  vorlimba_input_arrived: function() {
    VorlimbaPage.eventCame();
  },

  vorlimba_put_frame__deps: ['$VorlimbaPage'],
  vorlimba_put_frame: function(rgba, x, y, w, h, iteration) {
    var page = VorlimbaPage;
    page.image.data.set(HEAPU8.subarray(rgba, rgba + 180 * 180 * 4));
    page.context.putImageData(page.image, 0, 0, x, y, w, h);
    var watcher = window.vorlimbaTest;
    if (watcher && watcher.presented) watcher.presented(performance.now(), iteration);
  },

  vorlimba_put_picture__deps: ['$VorlimbaPage'],
  vorlimba_put_picture: function(rgba, x, y, w, h) {
    var page = VorlimbaPage;
    page.image.data.set(HEAPU8.subarray(rgba, rgba + 180 * 180 * 4));
    page.context.putImageData(page.image, 0, 0, x, y, w, h);
  },

  vorlimba_page_has_focus: function() {
    return document.hasFocus() ? 1 : 0;
  },

  vorlimba_touch_screen: function() {
    return navigator.maxTouchPoints > 0 ? 1 : 0;
  },

  // The page's full-screen button marks itself while the change it asked for is under way.
  vorlimba_fullscreen_changing: function() {
    var button = document.getElementById('fullscreen');
    return button && button.dataset.changing ? 1 : 0;
  },

  // Whether the page offers full screen (its button shows), and going to it or leaving it as
  // the button does. The menu asks at a key the player has just pressed, which lets the page
  // go to full screen.
  vorlimba_fullscreen_offered: function() {
    var button = document.getElementById('fullscreen');
    return button && !button.hidden ? 1 : 0;
  },

  vorlimba_set_fullscreen: function(on) {
    var button = document.getElementById('fullscreen');
    var now = !!(document.fullscreenElement || document.webkitFullscreenElement);
    if (button && !button.hidden && now != !!on) button.click();
  },

  vorlimba_page_hidden: function() {
    return document.hidden ? 1 : 0;
  },

  vorlimba_gamepads_seen__deps: ['$VorlimbaPage'],
  vorlimba_gamepads_seen: function() {
    return VorlimbaPage.gamepadsSeen ? 1 : 0;
  },

  vorlimba_watched: function() {
    return (typeof window.vorlimbaTest == 'object' && window.vorlimbaTest !== null) ? 1 : 0;
  },

  vorlimba_watch_pace: function() {
    var pace = Number(window.vorlimbaTest.pace);
    return pace >= 1 ? Math.floor(pace) : 1;
  },

  vorlimba_watch_lines: function(text, size) {
    var watcher = window.vorlimbaTest;
    if (watcher.lines) watcher.lines(UTF8ToString(text, size));
  },

  vorlimba_watch_help: function(text, size) {
    var watcher = window.vorlimbaTest;
    if (watcher.help) watcher.help(UTF8ToString(text, size));
  },

  vorlimba_watch_frame: function(iteration) {
    var watcher = window.vorlimbaTest;
    if (watcher.frame) watcher.frame(iteration);
  },
});
