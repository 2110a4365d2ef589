// The page's side of the web backend: waking the game on time, putting frames on the canvas,
// noticing gamepads, and the watcher a test page may install.
mergeInto(LibraryManager.library, {
  $VorlimbaPage: {
    canvas: null,
    context: null,
    image: null,
    // The game sleeps until `deadline` (performance.now() milliseconds); `wake` resumes it.
    // An idle sleep ends at the first event instead, though not before `earliest`.
    deadline: 0,
    earliest: 0,
    idle: false,
    wake: null,
    // Each arming of a timer has its own number, so that a timer left over from before is
    // ignored when it fires.
    armed: 0,
    // How late a timer fires after its whole milliseconds, as last seen.
    slack: 0.3,
    armedAt: 0,
    armedDelay: 0,
    // A hidden tab's timers are held to about one a second, a worker's are not: behind another
    // tab the game runs on a worker's timer, as a minimised window runs on. In sight it uses
    // the page's own timers, which cost less.
    worker: null,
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
      try {
        var source = 'onmessage = function(e) {' +
            ' setTimeout(function() { postMessage(e.data.armed); }, e.data.delay); };';
        page.worker = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
        page.worker.onmessage = function(e) { page.check(e.data); };
        // Where workers are not allowed, the page's own timers keep the time.
        page.worker.onerror = function(e) {
          e.preventDefault();
          page.worker = null;
          if (page.wake) page.arm();
        };
      } catch (e) {
        page.worker = null;
      }
      // The page's own buttons (a shared run's pause and speed) wake an idle game as a key does.
      window.vorlimbaWake = function() { page.eventCame(); };
      document.addEventListener('visibilitychange', function() {
        if (page.wake) page.arm();  // the sleep goes on with the other kind of timer
      });
    },

    arm: function() {
      var page = VorlimbaPage;
      var armed = ++page.armed;
      // Timers take whole milliseconds and fire a fraction of one late. The game must wake
      // early in the millisecond it asked for, so that its next frame is timed from that very
      // millisecond and frames stay 50 ms apart: a timer that would fire late in it is set to
      // fire just before it instead, and the rest is waited out.
      var now = performance.now();
      var exact = page.deadline - now - page.slack;
      var delay = Math.ceil(exact);
      if (delay - exact > 0.75) delay -= 1;
      delay = Math.max(0, delay);
      page.armedAt = now;
      page.armedDelay = delay;
      if (document.hidden && page.worker) {
        page.worker.postMessage({delay: delay, armed: armed});
      } else {
        setTimeout(function() { page.check(armed); }, delay);
      }
    },

    // An event ends an idle sleep, at once or as soon as the frame may be shown.
    eventCame: function() {
      var page = VorlimbaPage;
      if (!page.wake || !page.idle) return;
      page.idle = false;
      page.deadline = Math.min(page.deadline, page.earliest);
      page.arm();
    },

    check: function(armed) {
      var page = VorlimbaPage;
      if (!page.wake || armed != page.armed) return;
      var now = performance.now();
      var late = now - page.armedAt - page.armedDelay;
      if (late >= 0 && late < 2) page.slack += (late - page.slack) / 8;
      if (now < page.deadline) {
        // Woken a little early: a fraction of a millisecond is waited out here.
        if (page.deadline - now > 1) {
          page.arm();
          return;
        }
        while (performance.now() < page.deadline) {}
      }
      var wake = page.wake;
      page.wake = null;
      page.idle = false;
      wake();
    },
  },

  vorlimba_start_page__deps: ['$VorlimbaPage'],
  vorlimba_start_page: function() {
    VorlimbaPage.start();
  },

  vorlimba_sleep_until__deps: ['$VorlimbaPage'],
  vorlimba_sleep_until: function(deadline) {
    return Asyncify.handleSleep(function(wakeUp) {
      VorlimbaPage.deadline = deadline;
      VorlimbaPage.idle = false;
      VorlimbaPage.wake = wakeUp;
      VorlimbaPage.arm();
    });
  },

  vorlimba_idle_until__deps: ['$VorlimbaPage'],
  vorlimba_idle_until: function(earliest, deadline) {
    return Asyncify.handleSleep(function(wakeUp) {
      VorlimbaPage.deadline = deadline;
      VorlimbaPage.earliest = earliest;
      VorlimbaPage.idle = true;
      VorlimbaPage.wake = wakeUp;
      VorlimbaPage.arm();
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
