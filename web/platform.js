// The page in a learning platform, appended to zelmor.js before page.js.
// A platform (Moodle, Canvas, Blackboard, itslearning ...) unpacks the
// game's SCORM package, shows index.html in a frame or a window of its own
// and puts a JavaScript object in one of the windows around it: API for
// SCORM 1.2, API_1484_11 for SCORM 2004. Through it the page reports what
// its results show: each judged answer, the session's first whole game's
// score and the status. Nothing else is sent, and nothing is read but the
// mastery score. With no such object the page is the ordinary site.
//
// zelmorLearningPlatform(line) looks for the object once; it gives null
// when there is none, or the page's side of it: asked(), answered(game,
// answer), scored(correct, tries, percent, whole) and ended(), called from the
// game's own reports. line(text) puts the one line the page says when the
// platform refuses a call.
function zelmorLearningPlatform(line) {
  'use strict';

  // How many windows up a chain the search climbs, as SCORM's own search
  // bounds it: a platform nests its frames a few deep.
  const levels = 10;

  // The object in win, if it is one of the two: a window of another origin
  // throws on the first look, and is passed over.
  function apiIn(win) {
    try {
      if (win.API_1484_11 && typeof win.API_1484_11.Initialize === 'function') return { api: win.API_1484_11, v2004: true };
      if (win.API && typeof win.API.LMSInitialize === 'function') return { api: win.API, v2004: false };
    } catch (error) {
      // another origin's window
    }
    return null;
  }
  function parentOf(win) {
    try {
      return win.parent && win.parent !== win ? win.parent : null;
    } catch (error) {
      return null;
    }
  }
  // The nearest object up the chain of parents from start.
  function search(start) {
    for (let win = start, level = 0; win && level < levels; win = parentOf(win), ++level) {
      const found = apiIn(win);
      if (found) return found;
    }
    return null;
  }
  function openerOf(win) {
    try {
      return win.opener || null;
    } catch (error) {
      return null;
    }
  }
  let top = null;
  try {
    top = window.top;
  } catch (error) {
    top = null;
  }
  const found = search(window) || (openerOf(window) && search(openerOf(window)))
    || (top && top !== window && openerOf(top) && search(openerOf(top)));
  if (!found) return null;

  const { api, v2004 } = found;
  const names = v2004
    ? { start: 'Initialize', get: 'GetValue', set: 'SetValue', commit: 'Commit', finish: 'Terminate',
        error: 'GetLastError', text: 'GetErrorString' }
    : { start: 'LMSInitialize', get: 'LMSGetValue', set: 'LMSSetValue', commit: 'LMSCommit', finish: 'LMSFinish',
        error: 'LMSGetLastError', text: 'LMSGetErrorString' };

  // Said once, however many calls the platform refuses; the game goes on.
  let refused = false;
  function refuse(code, text) {
    if (refused) return;
    refused = true;
    line('The learning platform did not take the score: error ' + code + ' (' + text + ')');
  }
  // One call of the platform's; true when it took it: "true" back and no
  // error code after it. Nothing it does throws out of here.
  function call(name, ...args) {
    let result;
    try {
      result = api[names[name]](...args);
    } catch (error) {
      refuse('none', String(error && error.message));
      return false;
    }
    let code = '0';
    let text = '';
    try {
      code = String(api[names.error]());
      if (code !== '0') text = String(api[names.text](code));
    } catch (error) {
      code = '0';
    }
    const took = (result === true || result === 'true') && (code === '0' || code === '');
    if (!took) refuse(code, text || 'no text');
    return took;
  }
  function read(element) {
    try {
      const value = api[names.get](element);
      return typeof value === 'string' ? value : '';
    } catch (error) {
      return '';
    }
  }

  const started = performance.now();
  if (!call('start', '')) return { asked() {}, answered() {}, scored() {}, ended() {} };

  // The pass mark the platform gives, if it gives one: 1.2's mastery score
  // (0 to 100), 2004's scaled passing score (-1 to 1). Read as the one thing
  // the page asks of the platform.
  const mastery = Number.parseFloat(read(v2004 ? 'cmi.scaled_passing_score' : 'cmi.student_data.mastery_score'));

  let interactions = 0;   // the interactions reported: the next one's index
  let begun = false;      // a question was asked in this session
  let scoreSet = false;   // the session's first whole game has set the score
  let statusSet = false;  // a status has gone to the platform
  let unsaved = false;    // something set since the last commit
  let finished = false;

  function set(element, value) {
    unsaved = true;
    return call('set', element, String(value));
  }
  function commit() {
    if (!unsaved) return;
    unsaved = false;
    call('commit', '');
  }
  // Left before any whole game: the status says so, with no score.
  function leftUnfinished() {
    if (!begun || statusSet) return;
    statusSet = true;
    set(v2004 ? 'cmi.completion_status' : 'cmi.core.lesson_status', 'incomplete');
  }
  // The time since the page found the platform, as each version writes a
  // time span: 1.2 HHHH:MM:SS.SS, 2004 ISO 8601's PT#H#M#S.
  function sessionTime() {
    const hundredths = Math.max(0, Math.floor((performance.now() - started) / 10));
    const hours = Math.min(9999, Math.floor(hundredths / 360000));
    const minutes = Math.floor(hundredths / 6000) % 60;
    const seconds = (hundredths % 6000) / 100;
    if (v2004) return 'PT' + hours + 'H' + minutes + 'M' + seconds.toFixed(2) + 'S';
    const two = (n) => String(n).padStart(2, '0');
    return two(hours) + ':' + two(minutes) + ':' + seconds.toFixed(2).padStart(5, '0');
  }
  function finish() {
    if (finished) return;
    finished = true;
    leftUnfinished();
    // Finishing saves what was set, but not on every platform of 1.2's
    // day: what the game left unsaved is committed first.
    const pending = unsaved;
    set(v2004 ? 'cmi.session_time' : 'cmi.core.session_time', sessionTime());
    if (pending) commit();
    call('finish', '');
  }
  window.addEventListener('pagehide', finish);

  return {
    asked() { begun = true; },
    // A judged answer { number, question, choices, options, key, right } of the
    // session's game'th game.
    answered(game, answer) {
      const at = 'cmi.interactions.' + interactions++ + '.';
      set(at + 'id', 'game' + game + '-q' + String(answer.number).padStart(2, '0'));
      set(at + 'type', 'choice');
      if (v2004) {
        // The options go along where the description has room (250 characters).
        const both = answer.question + ' ' + answer.choices;
        set(at + 'description', both.length <= 250 ? both : answer.question.slice(0, 250));
      }
      set(at + (v2004 ? 'learner_response' : 'student_response'), answer.key);
      set(at + 'correct_responses.0.pattern', answer.right);
      set(at + 'result', answer.key === answer.right ? 'correct' : v2004 ? 'incorrect' : 'wrong');
    },
    // A game's score screen: a whole game's (whole) or one left by ESC.
    // The first whole game's feedback has shown every right letter, so the
    // games after it are practice: their answers go, their scores do not.
    scored(correct, tries, percent, whole) {
      if (!whole) leftUnfinished();
      if (whole && !scoreSet && percent !== null) {
        scoreSet = true;
        statusSet = true;
        // As the score screen showed it.
        const raw = percent;
        const score = v2004 ? 'cmi.score.' : 'cmi.core.score.';
        set(score + 'min', 0);
        set(score + 'max', 100);
        set(score + 'raw', raw);
        if (v2004) set(score + 'scaled', raw / 100);
        const passed = v2004 ? raw / 100 >= mastery : raw >= mastery;
        if (v2004) {
          set('cmi.completion_status', 'completed');
          if (Number.isFinite(mastery)) set('cmi.success_status', passed ? 'passed' : 'failed');
        } else {
          set('cmi.core.lesson_status', Number.isFinite(mastery) ? (passed ? 'passed' : 'failed') : 'completed');
        }
      }
      commit();
    },
    // The program's end, however it ended; the page stays, and Play again
    // may start another game.
    ended() {
      leftUnfinished();
      commit();
    },
  };
}
