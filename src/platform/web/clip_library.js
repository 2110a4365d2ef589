// The clip maker's side in its worker: a run replayed headless is left, once its last frame
// is in, by unwinding the game's loop (which never returns) back to the worker's call.
mergeInto(LibraryManager.library, {
  vorlimba_clip_unwind: function() {
    throw 'unwind';
  },
});
