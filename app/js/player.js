// One player for every tool that plays a sequence (the metronome, the scale, the sweep, the
// progression): starting, stopping, the step on show and a start without any audio are written
// here once, on the shared scheduler. A tool says only what to play.
//
// A player has two states, kept in two fields of `S`: stopped (`playing` false, `step` null) and
// playing (`playing` true, `step` the step sounding now). Starting asks for the audio context first,
// inside the user's click: where there is no audio at all that fails, is warned about like any
// failed sound, and the player stays stopped with nothing else changed.
import { S } from './state.js';
import { stat } from './stats.js';
import { audio, guarded } from './audio.js';
import { startRun, pageEnv } from './scheduler.js';

// tune: {
//   playing, step   the names of its two fields in `S`
//   event           the usage event each start records (none: it records nothing)
//   canStart()      optional: false leaves the player stopped, without a word or an event
//   run()           what to play, worked out at each start: { periodS, count, next, sound }, as
//                   scheduler.js's startRun takes them (periodS, and count when given, are fixed for
//                   the run; next and sound read `S` as each step is placed)
//   render()        redraws the tool: when it starts, at every step, when it ends by itself
// }
// Returns { start, stop, toggle, restart, reschedule }. stop() does not redraw: its callers do.
export function makePlayer(tune) {
  let run = null;

  function stop() {
    run?.stop();
    run = null;
    S[tune.playing] = false;
    S[tune.step] = null;
  }

  function start() {
    if (tune.canStart && !tune.canStart()) return;
    if (tune.event) stat(tune.event);
    const ctx = guarded(audio);
    if (!ctx) return;
    run?.stop();
    S[tune.playing] = true;
    run = startRun(pageEnv(ctx), {
      ...tune.run(),
      show(step) {
        S[tune.step] = step;
        tune.render();
      },
      end() {
        stop();
        tune.render();
      },
    });
    tune.render();
  }

  return {
    start,
    stop,
    // The play button.
    toggle() {
      if (S[tune.playing]) stop();
      else start();
      tune.render();
    },
    // From its first step again, with what is fixed for a run (period, length) worked out anew.
    restart() {
      if (!S[tune.playing]) return;
      stop();
      start();
    },
    // Something a playing run reads as it places each step has changed: the steps placed ahead
    // are placed again, so the change is heard from the next one.
    reschedule() {
      run?.reschedule();
    },
  };
}
