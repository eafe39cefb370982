// The page around the game, appended to zelmor.js after the module's
// factory createZelmor. It fetches the program and the map picture once a
// visit, starts each game as a new instance of that program, sizes the
// canvas, turns key events and touch buttons into the game's keys, gives
// screen readers the words on the screen, and shows the end with the
// results of the visit's games. It runs only on events: while the game
// waits nothing here runs either.
(function () {
  'use strict';

  const screenWidth = 640;
  const screenHeight = 480;
  const byId = (id) => document.getElementById(id);
  const stage = byId('stage');
  const canvas = byId('screen');
  const message = byId('message');
  const touch = byId('touch');
  const again = byId('again');
  const fullButton = byId('fullscreen');
  const reload = byId('reload');
  const words = byId('words');
  const caps = byId('caps');
  const results = byId('results');
  const gameList = byId('games');
  const printButton = byId('print');

  // What tests and the start-up figures read: the waits the running program
  // has reached ("key", or "pause MS"), the frames drawn, when the first was
  // drawn and when the browser had shown it (ms since navigation: the end
  // of the first rendering after the draw), and the end's status.
  const report = {
    runs: 0, waits: [], waitTimes: [], frameAt: {}, frames: 0, firstFrame: null, firstShown: null, status: null,
    out: [], err: [],
    picture: '',
    // Set once the service worker has said that a new version of the site
    // took over from the one this page runs.
    newVersion: false,
    // Each game's program, held weakly: a test tells from them that an
    // ended game's program is let go.
    programs: [],
  };
  window.zelmorPage = report;

  let game = null;       // the running program's module; null before its start and after its end
  let wakeKey = null;    // settles the program's wait for a key
  let current = null;    // the last program's module, also after its end, for drawing at a new size
  let context = null;
  let escapeHint = '';
  let pictureFirst = false;  // the page's line on the picture goes before the loader's
  let touchWanted = false;   // the touch buttons are shown while a game runs

  // This visit's games, in the order played, each { answers, score }: its
  // judged answers { number, question, choices, key, right } and its score
  // { correct, tries } once its score screen showed it. Kept in this page
  // only: nothing is stored or sent.
  const games = [];
  let openGame = null;   // the game whose questions are being asked
  let asking = null;     // the question on the screen, waiting for its answer
  let questionCount = 0; // the questions of a whole game, as the program has them

  // The learning platform that shows the page, or null (web/platform.js):
  // it gets the answers and the first whole game's score as they come.
  const platform = zelmorLearningPlatform((text) => { byId('platform').textContent = text; });
  if (platform) {
    results.querySelector('.kept').textContent = 'The learning platform was sent each answer and the score of the'
      + ' first whole game; nothing else is stored or sent.';
  }

  function say(text) { message.textContent = text; }

  // The sizing rule of every output, asked of the program: the picture's
  // size in device pixels. A whole factor keeps the canvas at the screen's
  // size, enlarged pixel for pixel; any other size is drawn by the program.
  function fit(program, width, height) {
    const packed = program._web_fit(width, height);
    const w = packed >>> 16;
    const h = packed & 0xffff;
    const factor = w / screenWidth;
    if (Number.isInteger(factor) && factor >= 1 && h === screenHeight * factor) {
      return { whole: true, width: screenWidth, height: screenHeight, shownWidth: w, shownHeight: h };
    }
    return { whole: false, width: Math.max(1, w), height: Math.max(1, h), shownWidth: w, shownHeight: h };
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.floor(stage.clientWidth * ratio);
    const height = Math.floor(stage.clientHeight * ratio);
    if (!current || width < 1 || height < 1) return;
    const size = fit(current, width, height);
    canvas.classList.remove('waiting');
    canvas.classList.toggle('whole', size.whole);
    canvas.style.width = size.shownWidth / ratio + 'px';
    canvas.style.height = size.shownHeight / ratio + 'px';
    if (canvas.width !== size.width || canvas.height !== size.height) {
      canvas.width = size.width;
      canvas.height = size.height;
      if (game || report.status !== null) current._web_canvas_size(size.width, size.height);
    }
  }

  // The module calls these (src/platform/web/web_backend.cpp).
  function pageFor(run) {
    const stale = () => run !== report.runs;
    return {
      open() {
        context = canvas.getContext('2d', { alpha: false });
        return context !== null;
      },
      show(pixels, width, height) {
        if (stale()) return;
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
        }
        context.putImageData(new ImageData(pixels, width, height), 0, 0);
        report.frames += 1;
        if (report.firstFrame === null) {
          report.firstFrame = performance.now();
          // Once, for the figures: the task after the next rendering.
          requestAnimationFrame(() => setTimeout(() => { report.firstShown = performance.now(); }, 0));
        }
      },
      wait(kind, ms, text) {
        if (stale()) return;
        showWords(text);
        report.waits.push(kind === 'pause' ? 'pause ' + ms : 'key');
        report.waitTimes.push(performance.now());
        if (report.waits.length === firstQuestionWait) pictureRead();
        // Tests ask for a copy of the canvas at every wait, also at those
        // that keys typed ahead pass at once.
        if (window.zelmorKeepFrames) report.frameAt[report.waits.length] = canvasRgb();
      },
      awaitKey(resolve) { wakeKey = resolve; },
      // The loader's open waits for this: the picture's fetch settled, its
      // bytes put into the program's memory, the source its loader reads
      // the picture from (without them, the loader finds none).
      // A picture still on its way after a second of this wait is named,
      // as the page names a slow file before the game starts.
      async picture(module) {
        const slow = setTimeout(() => {
          if (stale()) return;
          namingSlowFiles = true;
          sayFilesOnTheirWay();
        }, 1000);
        let picture;
        try {
          picture = await visitPicture();
        } finally {
          clearTimeout(slow);
          if (namingSlowFiles && !stale()) say(escapeHint);
          namingSlowFiles = false;
        }
        if (stale()) return;
        report.picture = picture.said;
        pictureFirst = !!picture.first;
        pictureBytes = picture.bytes;
        if (picture.bytes) {
          const at = module._web_picture(picture.bytes.length);
          if (at) module.HEAPU8.set(picture.bytes, at);
        }
      },
      // The question's text, its line of choices as drawn, and its
      // options by letter ({ a: 'Oxville', ... }), as the game tells them.
      asked(number, question, choices, options) {
        if (stale()) return;
        if (!openGame) {
          openGame = { answers: [], score: null };
          games.push(openGame);
        }
        asking = { number, question, choices, options };
        if (platform) platform.asked();
      },
      answered(number, key, right) {
        if (stale() || !openGame || !asking) return;
        openGame.answers.push({ ...asking, key, right });
        if (platform) platform.answered(games.indexOf(openGame) + 1, openGame.answers.at(-1));
        asking = null;
      },
      // The score screen's correct of tries, and its percentage as drawn
      // (null when it draws none).
      scored(correct, tries, percent) {
        if (stale()) return;
        if (!openGame) games.push(openGame = { answers: [], score: null });
        // A game left by ESC is scored with its question still open.
        openGame.score = { correct, tries, percent, leftAt: asking ? asking.number : null };
        if (platform) platform.scored(correct, tries, percent, !asking);
        openGame = null;
        asking = null;
      },
      end(status) {
        if (stale()) return;
        game = null;
        wakeKey = null;
        report.status = status;
        forgetFaultyPicture(status);
        // The screen as the game left it, before the end's words and
        // results take room from the canvas and it is drawn smaller.
        if (window.zelmorKeepFrames) report.frameAt.end = canvasRgb();
        showEnd(status);
        if (platform) platform.ended();
      },
    };
  }

  // The game has read the map picture without a fault once it waits at its
  // first question (its third wait: the title, the instructions, then the
  // question over the map). Only then does the service worker keep a new
  // picture for offline, so one that came damaged (cut short in a deploy)
  // never replaces the last good one; the game's own checks decide. A
  // first visit's game may read its picture before the worker has come
  // (it is registered once the page has loaded): the worker is handed the
  // picture as it takes control of the page.
  const firstQuestionWait = 3;
  let pictureBytes = null;  // the picture the running game was given
  let pictureGood = null;   // the picture a game of this visit read without a fault
  function pictureRead() {
    pictureGood = pictureBytes;
    handPicture();
  }
  function handPicture() {
    const worker = serviceWorkers() && serviceWorkers().controller;
    if (!worker || !pictureGood) return;
    const bytes = pictureGood.slice();
    worker.postMessage({ kind: 'picture read', bytes }, [bytes.buffer]);
  }

  // The service worker says that a new version of the site has taken over
  // from this page's, which it could no longer serve whole. A page that
  // holds no program yet loads the new version at once; a page with a game
  // plays on with the program it holds (it needs nothing more of the
  // server), and offers a reload when the game has ended.
  const newVersionLine = 'A new version of Zelmor Map is ready: Reload to play it.';
  function onWorkerMessage(event) {
    if (!(event.source instanceof ServiceWorker) || !event.data || event.data.kind !== 'new version') return;
    if (!current) {
      location.reload();
      return;
    }
    report.newVersion = true;
    if (report.status !== null) offerNewVersion();
  }
  function offerNewVersion() {
    if (!report.newVersion) return;
    if (!message.textContent.split('\n').includes(newVersionLine)) {
      say(message.textContent ? message.textContent + '\n' + newVersionLine : newVersionLine);
    }
    reload.hidden = false;
  }

  // The canvas's pixels as RGB bytes (in base64), with its size.
  function canvasRgb() {
    const image = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(image.length / 4 * 3);
    for (let i = 0, j = 0; i < image.length; i += 4, j += 3) {
      rgb[j] = image[i];
      rgb[j + 1] = image[i + 1];
      rgb[j + 2] = image[i + 2];
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, rgb: btoa(text) };
  }
  report.canvas = () => canvasRgb();

  // The words on the screen, one paragraph each, into the live region,
  // which a screen reader reads whenever they change: once for each new
  // screen, not again at a wait that changed no word.
  let wordsShown = null;
  function showWords(text) {
    if (text === wordsShown) return;
    wordsShown = text;
    words.replaceChildren(...text.split('\n').filter((line) => line).map((line) => element('p', line)));
  }

  const element = (tag, text) => {
    const made = document.createElement(tag);
    if (text !== undefined) made.textContent = text;
    return made;
  };

  // The results of this visit's games: each game's score, with the
  // percentage its score screen showed, and its questions
  // answered wrong with the answer given and the right one. A game left by
  // ESC counts the questions answered until then; the one left open is not
  // among them.
  function showResults() {
    const played = games.filter((one) => one.answers.length > 0 || one.score);
    if (played.length === 0) {
      results.hidden = true;
      printButton.hidden = true;
      return;
    }
    gameList.replaceChildren(...played.map((one, index) => {
      const part = element('section');
      const correct = one.score ? one.score.correct : one.answers.filter((a) => a.key === a.right).length;
      const tries = one.score ? one.score.tries : one.answers.length;
      const percent = one.score ? one.score.percent : null;
      const name = 'Game ' + (index + 1) + ': ';
      // A game left by ESC says so, and after which question: its count
      // of right answers is no score of a whole game.
      const leftAt = one.score ? one.score.leftAt : null;
      const left = leftAt ? name + 'left at question ' + leftAt + ' of ' + questionCount + '; ' : name;
      if (tries === 0) {
        part.append(element('h3', left + 'no question answered'));
        return part;
      }
      part.append(element('h3', leftAt ? left + correct + ' of ' + tries + ' answered right'
        : name + correct + ' of ' + tries + ' right' + (percent === null ? '' : ' (' + percent + ' %)')));
      const wrong = one.answers.filter((a) => a.key !== a.right);
      if (wrong.length === 0 && leftAt) return part;
      if (wrong.length === 0) {
        part.append(element('p', 'Every answer was right.'));
        return part;
      }
      part.append(element('p', wrong.length === 1 ? 'Answered wrong:' : 'Answered wrong (' + wrong.length + '):'));
      const list = element('ol');
      for (const answer of wrong) {
        const options = answer.options;
        const item = element('li');
        item.value = answer.number;
        const option = (letter) => letter + (options[letter] ? ' (' + options[letter] + ')' : '');
        const given = element('span', 'Answered ' + option(answer.key) + '; right: ' + option(answer.right) + '.');
        given.className = 'given';
        item.append(element('span', answer.question), element('br'), given);
        list.append(item);
      }
      part.append(list);
      return part;
    }));
    results.hidden = false;
    printButton.hidden = false;
  }

  function wake() {
    const resolve = wakeKey;
    wakeKey = null;
    if (resolve) resolve();
  }

  function showEnd(status) {
    const lines = ['The game has ended.'];
    if (status === 2 && pictureFirst) lines.push(report.picture, ...report.err);
    else if (status === 2) lines.push(...report.err, report.picture);
    else if (status === 12) lines.push(...report.out);
    else if (status === 255) lines.push(...report.err);
    say(lines.filter((line) => line).join('\n'));
    offerNewVersion();
    showWords('');
    caps.textContent = '';
    openGame = null;
    asking = null;
    touch.hidden = true;
    document.body.classList.add('ended');
    showResults();
    again.hidden = false;
    layout();
    again.focus();
  }

  // How long a file may keep the page waiting for its next part (the
  // server's answer, or the next bytes of the file) before the server is
  // taken for gone: the service worker's own limit. A slow network that
  // keeps sending is waited for however long the whole takes. Where the
  // worker answers the page's fetches it reads each file whole before the
  // page sees a byte of it, and gives up itself after that time, so the
  // page then waits for its answer as long as that takes.
  const idleLimit = 4000;
  const idleWords = idleLimit / 1000 + ' seconds';

  // The site's service worker where it answers this page, or null: none
  // yet (a first visit), none in this browser, or none allowed (a frame
  // sandboxed without allow-same-origin, where even asking throws).
  function serviceWorkers() {
    try {
      return 'serviceWorker' in navigator && window.isSecureContext ? navigator.serviceWorker : null;
    } catch (error) {
      return null;
    }
  }
  const answeredByWorker = () => !!(serviceWorkers() && serviceWorkers().controller);

  // A page in a frame sandboxed without allow-same-origin has an origin of
  // its own that no server names: every fetch of its own files is then
  // another origin's, which the browser refuses.
  const sandboxedFrame = () => window.origin === 'null' && location.protocol !== 'file:';

  // What the server said of the length and the coding of the file it
  // sends, shown as text: when a file stops coming, the likely cause.
  function announced(response) {
    const length = response.headers.get('Content-Length') || '';
    const coding = (response.headers.get('Content-Encoding') || '').slice(0, 40);
    if (!/^\d{1,15}$/.test(length)) return '';
    return ' (the server announced ' + length + ' bytes' + (coding ? ', ' + coding : '') + ')';
  }

  // Fetches name from beside the page; settles with its bytes (or null),
  // the type it came with and what the server said, named by its address.
  // Without the worker in between, it gives up on a server that leaves it
  // waiting for idleLimit, before the answer or in the middle of the file.
  // Each part of the body is handed to onPart as it comes (when given), so
  // that work on the bytes is done while the rest is on its way.
  async function fetchFile(name, options, onPart) {
    const address = new URL(name, document.baseURI).href;
    const fetched = 'Fetched ' + address + ': ';
    const stop = new AbortController();
    const timed = !answeredByWorker();
    let stalled = false;
    let timer = 0;
    const waitAgain = () => {
      if (!timed) return;
      clearTimeout(timer);
      timer = setTimeout(() => { stalled = true; stop.abort(); }, idleLimit);
    };
    try {
      waitAgain();
      let response;
      try {
        response = await fetch(address, { ...options, signal: stop.signal });
      } catch (error) {
        if (stalled) return { bytes: null, said: fetched + 'no answer for ' + idleWords + '.' };
        if (sandboxedFrame()) {
          return { bytes: null, sandboxed: true,
                   said: fetched + 'refused to a sandboxed frame (' + error.message + ').' };
        }
        return { bytes: null, said: fetched + 'no answer (' + error.message + ').' };
      }
      const answer = fetched + (response.status + ' ' + response.statusText).trim();
      if (!response.ok) return { bytes: null, said: answer + '.' };
      // The type as the server gave it, shown as text and never longer than a line.
      const type = (response.headers.get('Content-Type') || '').slice(0, 100);
      const parts = [];
      let length = 0;
      try {
        if (response.body) {
          const reader = response.body.getReader();
          for (;;) {
            waitAgain();
            const { done, value } = await reader.read();
            if (done) break;
            parts.push(value);
            length += value.length;
            if (onPart) onPart(value);
          }
        }
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const part of parts) {
          bytes.set(part, at);
          at += part.length;
        }
        // A copy the service worker kept, served instead of the server's
        // answer, says why (the server's answer, or its silence).
        const kept = (response.headers.get('Zelmor-Kept-Copy') || '').slice(0, 100);
        return { bytes, type, answer, kept, said: answer + ', ' + bytes.length + ' bytes.' };
      } catch (error) {
        if (stalled) {
          return { bytes: null, said: answer + ', but the file stopped coming: nothing more came for ' + idleWords
                   + ' after ' + length + ' bytes' + announced(response) + '.' };
        }
        // The server answered, but its file did not come whole (a dropped
        // connection, or more than the browser holds).
        return { bytes: null, said: answer + ', but the file could not be read whole (' + error.message + ').' };
      }
    } finally {
      clearTimeout(timer);
    }
  }

  // A web page where a file of the game was expected: a network's login
  // page, or a server's page of its own for an address it does not have.
  function webPageInstead(file, what) {
    if (!/^\s*(text\/html|application\/xhtml\+xml)\s*(;|$)/i.test(file.type)) return null;
    return file.answer + ', but the server sent a web page (' + file.type + ', ' + file.bytes.length
      + ' bytes) where ' + what + ' was expected.';
  }

  // The files the page waits for, by address, and what each is; named on
  // the page while a start waits for them longer than a second.
  const onTheirWay = new Map();
  let namingSlowFiles = false;
  function sayFilesOnTheirWay() {
    say([...onTheirWay].map(([address, what]) => 'Fetching ' + what + ' ' + address + ' …').join('\n'));
  }
  async function fetchNamed(what, name, options, onPart) {
    const address = new URL(name, document.baseURI).href;
    onTheirWay.set(address, what);
    try {
      return await fetchFile(name, options, onPart);
    } finally {
      onTheirWay.delete(address);
      if (namingSlowFiles) sayFilesOnTheirWay();
    }
  }

  // Fetches the picture; settles with its bytes (or null) and what the
  // server said, which comes before the loader's line when it sent a web page.
  async function fetchPicture() {
    const file = await fetchNamed('the map picture', 'zelpic.bgi', { cache: 'no-cache' });
    if (file.bytes && file.kept) {
      const address = new URL('zelpic.bgi', document.baseURI).href;
      return { bytes: file.bytes,
               said: 'Fetched ' + address + ': ' + file.kept + '; the copy kept in this browser, '
                 + file.bytes.length + ' bytes.' };
    }
    const webPage = file.bytes && webPageInstead(file, 'the map picture');
    return webPage ? { bytes: file.bytes, said: webPage, first: true } : { bytes: file.bytes, said: file.said };
  }

  // The digest of the program this script was built with, written in by
  // the build (web/stamp_program.py). A whole program of another digest is
  // of another build: its module would run with this script's idea of its
  // imports, exports and memory, and fail in the engine's own words. On a
  // first visit that is a site in the middle of its upload (the service
  // worker never mixes the files of two versions).
  const programDigest = '@PROGRAM_DIGEST@';

  // The program's digest as web/stamp_program.py computes it: FNV-1a over
  // its bytes, 32 bits, in hex. It only tells one build from another. It
  // is taken part by part as the bytes come, not once they are all here,
  // where it would stand between the last byte and the title.
  function programDigestOf() {
    let hash = 0x811c9dc5;
    return {
      add(part) {
        for (let i = 0; i < part.length; ++i) hash = Math.imul(hash ^ part[i], 0x01000193);
      },
      hex: () => (hash >>> 0).toString(16).padStart(8, '0'),
    };
  }

  // Fetches the program and compiles it; settles with the compiled program
  // (or null) and what the server said, or what is wrong with its file.
  async function loadProgram() {
    const digest = programDigestOf();
    const file = await fetchNamed('the program', 'zelmor.wasm', undefined, digest.add);
    // The picture is asked for once the program's bytes are here, so that
    // on a slow line it takes none of the program's share: the title needs
    // the program alone, and the player is still on it when the picture comes.
    // Without the program there is no game to read it.
    if (file.bytes) visitPicture();
    if (!file.bytes) return { compiled: null, said: file.said, sandboxed: file.sandboxed };
    const webPage = webPageInstead(file, 'the program');
    if (webPage) return { compiled: null, said: webPage };
    const got = file.answer + ', ' + file.bytes.length + ' bytes';
    if (digest.hex() !== programDigest && WebAssembly.validate(file.bytes)) {
      return { compiled: null, said: got + ', but the page and the program are of two versions: the site is being'
                                     + ' updated. Reload once the upload is done.' };
    }
    try {
      return { compiled: await WebAssembly.compile(file.bytes), said: got };
    } catch (error) {
      if (!WebAssembly.validate(file.bytes)) {
        return { compiled: null,
                 said: got + ', but not the whole program: cut short or damaged (' + error.message + ').' };
      }
      return { compiled: null, said: got + ', but the browser would not compile it (' + error.message + ').' };
    }
  }

  // The program and the picture of this visit: fetched once, at the first
  // start, side by side. Every game of the visit, Play again's too, is a new
  // instance of that compiled program with that picture, and asks nothing of
  // the server: a new build put there meanwhile is never mixed with this
  // page's script. Only a picture the game could not read is fetched again
  // (see forgetFaultyPicture). A game starts once its program is compiled,
  // its picture still on its way: the loader waits for it (page.picture).
  let programOfVisit = null;
  let pictureOfVisit = null;
  function visitProgram() {
    if (!programOfVisit) programOfVisit = loadProgram();
    return programOfVisit;
  }
  function visitPicture() {
    if (!pictureOfVisit) pictureOfVisit = fetchPicture();
    return pictureOfVisit;
  }

  // A game that ended on its picture (missing, damaged, cut short, or
  // never come) leaves the next game to fetch it anew: the server may have
  // been mended meanwhile, and the same bytes would only fail again.
  function forgetFaultyPicture(status) {
    if (status === 2) pictureOfVisit = null;
  }

  // A new instance of the compiled program, the module around it made by
  // the script's factory, which is handed the instance instead of fetching
  // zelmor.wasm itself. Settles once the module is ready.
  function newProgram(compiled, run) {
    let failed;
    const failure = new Promise((ok, fail) => { failed = fail; });
    const made = createZelmor({
      page: pageFor(run),
      // No terminal here: standard input is empty, never a prompt dialog.
      stdin: () => null,
      print: (line) => { report.out.push(line); },
      printErr: (line) => { report.err.push(line); },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled)).catch(failed);
        return {};
      },
    });
    return Promise.race([made, failure]);
  }

  // The game cannot start: the page says why, and offers a reload, which
  // fetches the page, its script and its program anew.
  function cannotLoad(said) {
    say('The game could not be loaded.\n' + said);
    reload.hidden = false;
    reload.focus();
  }

  // In a frame sandboxed without allow-same-origin no file can be had, and
  // a reload changes nothing: the page says what the page around it must
  // give its frame.
  function cannotLoadHere(said) {
    say('The game could not be loaded: in a frame sandboxed without allow-same-origin, the page cannot fetch its'
        + ' own files. The page that shows it should give its iframe sandbox="allow-scripts allow-same-origin",'
        + ' or no sandbox.\n' + said);
  }

  async function start() {
    report.runs += 1;
    const run = report.runs;
    Object.assign(report, { waits: [], waitTimes: [], frameAt: {}, frames: 0, status: null, out: [], err: [],
                            picture: '' });
    game = null;
    wakeKey = null;
    again.hidden = true;
    // A new version's Reload is offered again at this game's end.
    reload.hidden = true;
    results.hidden = true;
    printButton.hidden = true;
    document.body.classList.remove('ended');
    touch.hidden = !touchWanted;
    say(escapeHint);
    // A file that is slow to come (a stalled server, a slow network) is
    // named after a second, so the page is never blank without a word.
    const slow = setTimeout(() => {
      if (run !== report.runs) return;
      namingSlowFiles = true;
      sayFilesOnTheirWay();
    }, 1000);
    let program;
    try {
      program = await visitProgram();
    } finally {
      clearTimeout(slow);
      namingSlowFiles = false;
    }
    if (run !== report.runs) return;
    if (!program.compiled && program.sandboxed) {
      cannotLoadHere(program.said);
      return;
    }
    if (!program.compiled) {
      cannotLoad(program.said);
      return;
    }
    // What the server said of the picture is the page's to tell as soon as
    // the fetch settles (the loader, which waits for it, comes later). A
    // game after one whose picture failed asks for it anew here.
    visitPicture().then((picture) => {
      if (run !== report.runs) return;
      report.picture = picture.said;
      pictureFirst = !!picture.first;
    });
    let module;
    try {
      module = await newProgram(program.compiled, run);
    } catch (error) {
      // No memory for it (a program of another build is refused before).
      cannotLoad(program.said + ', but it could not be started (' + error.message + ').');
      return;
    }
    if (run !== report.runs) return;
    say(escapeHint);
    // (The start-up figures' empty program asks no question.)
    questionCount = module._web_question_count ? module._web_question_count() : 0;
    game = module;
    current = module;
    report.programs.push(new WeakRef(module));
    layout();
    module._web_canvas_size(canvas.width, canvas.height);
    module.callMain([]);
  }

  // An upper-case answer is no answer, as the game has it; with Caps Lock
  // on, the page says why the game does not take it, until Caps Lock is off.
  const capsLockLine = 'Caps Lock is on: answer with a, b, c or d';
  function watchCapsLock(event) {
    if (!event.getModifierState) return;
    if (!event.getModifierState('CapsLock')) {
      caps.textContent = '';
    } else if (event.type === 'keydown' && asking && /^[A-D]$/.test(event.key) && caps.textContent !== capsLockLine) {
      caps.textContent = capsLockLine;
    }
  }

  function onKey(event) {
    watchCapsLock(event);
    if (!game || event.isComposing) return;
    const text = game._web_key_text();
    game.stringToUTF8(event.key, text, 32);
    game.stringToUTF8(event.code, text + 32, 32);
    // A held key's auto-repeat (event.repeat) gives the game nothing.
    const result = game._web_key((event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0) |
      (event.repeat ? 8 : 0));
    if (result & 1) event.preventDefault();
    if (result & 2) toggleFullScreen();
    if (result & 4) wake();
  }

  function onButton(event) {
    const button = event.target.closest('button[data-code]');
    if (!button) return;
    if (game) {
      game._web_press(Number(button.dataset.code));
      wake();
    }
    canvas.focus({ preventScroll: true });
  }

  function showTouch() {
    touchWanted = true;
    touch.hidden = report.status !== null;
    document.body.classList.add('touch');
    layout();
  }

  async function toggleFullScreen() {
    if (document.fullscreenElement) {
      await document.exitFullscreen().catch(() => {});
      return;
    }
    if (!document.fullscreenEnabled) return;
    try {
      await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
    } catch (error) {
      return;
    }
    // A phone plays the map larger on its side; browsers that cannot turn
    // the screen refuse, and the game plays on as it is.
    if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(() => {});
    let locked = false;
    if (navigator.keyboard && navigator.keyboard.lock) {
      try {
        await navigator.keyboard.lock(['Escape']);
        locked = true;
      } catch (error) {
        locked = false;
      }
    }
    escapeHint = locked ? '' : 'In full screen, Escape only leaves full screen; the game gets it outside.';
    if (report.status === null) say(escapeHint);
  }

  function onFullScreenChange() {
    if (!document.fullscreenElement) {
      if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
      if (escapeHint && message.textContent === escapeHint) say('');
      escapeHint = '';
    }
    fullButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    layout();
  }

  // Opened as a file, the page runs no game: its one line shows where the
  // buttons would be, and no button is offered.
  function openedAsFile() {
    say('Zelmor Map must be served by a web server: opened as a file, the browser does not run it.');
    fullButton.hidden = true;
    byId('panel').classList.remove('undecided');
  }

  // The page's words for the time before its script runs, and for a script
  // that never comes, give way to the script's own.
  byId('loading').hidden = true;
  if (location.protocol === 'file:') {
    openedAsFile();
    return;
  }
  // The buttons below the canvas have kept their room unseen until now, so
  // that the canvas stays where it is.
  fullButton.hidden = !document.fullscreenEnabled;
  // ---- The worksheet ----
  // A sheet to print for a class without screens: on its first page a
  // line for a name and one for a date, and the map with its legend and
  // scale bar at three times its pixels, in greys; on its second the
  // questions in the order the game asks them, each with its four options
  // and a box to tick. The answer key is the same sheet with the right box
  // of each question ticked. The questions, options and right answers come
  // from the program's question bank, the map from the game's own loader
  // in a program of its own, over the picture the visit fetched: nothing
  // is fetched for it but the page's own files.
  const sheet = byId('sheet');
  const sheetScale = 3;
  let sheetMaking = null;

  function textAt(module, at) {
    let text = '';
    for (let i = at; module.HEAPU8[i]; i += 1) text += String.fromCharCode(module.HEAPU8[i]);
    return text;
  }

  // The program's questions and map, or a line saying why there are none.
  async function sheetParts() {
    const [program, picture] = await Promise.all([visitProgram(), visitPicture()]);
    if (!program.compiled) throw new Error(program.said);
    if (!picture.bytes) throw new Error(picture.said);
    let ended = null;
    const quiet = () => {};
    const module = await createZelmor({
      page: { open: () => true, show: quiet, wait: quiet, awaitKey: quiet, asked: quiet, answered: quiet,
              scored: quiet, end(status) { ended = status; } },
      stdin: () => null,
      print: quiet,
      printErr: quiet,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(program.compiled, imports).then((instance) => receive(instance, program.compiled));
        return {};
      },
    });
    const questions = [];
    for (let i = 0; i < module._web_question_count(); i += 1) {
      questions.push({ question: textAt(module, module._web_question(i)),
                       options: Object.fromEntries(['a', 'b', 'c', 'd'].map(
                         (letter, n) => [letter, textAt(module, module._web_option(i, n))])),
                       right: String.fromCharCode(module._web_right_answer(i)) });
    }
    const at = module._web_picture(picture.bytes.length);
    if (!at) throw new Error('There is no memory for the map.');
    module.HEAPU8.set(picture.bytes, at);
    let pixels;
    try {
      pixels = module._web_map_pixels();
    } catch (error) {
      if (ended === null) throw error;
    }
    if (ended !== null) throw new Error('The map picture could not be read (' + picture.said + ').');
    const screen = new Uint32Array(module.HEAPU8.buffer, pixels, screenWidth * screenHeight).slice();
    // The picture stands at the top of the screen; below it the screen is
    // black, as the game leaves it for the questions' band.
    let height = screenHeight;
    while (height > 0 && screen.subarray((height - 1) * screenWidth, height * screenWidth).every((p) => p === 0)) {
      height -= 1;
    }
    return { questions, map: { pixels: screen, width: screenWidth, height } };
  }

  // The map at a whole factor of its pixels, each pixel a square of the
  // grey a printer keeps of its colour (its Rec. 601 luma).
  function sheetMap(map) {
    const drawn = document.createElement('canvas');
    drawn.width = map.width * sheetScale;
    drawn.height = map.height * sheetScale;
    drawn.className = 'map';
    drawn.setAttribute('role', 'img');
    drawn.setAttribute('aria-label', 'The map of Zelmor Land, with its legend and scale bar');
    const image = new ImageData(drawn.width, drawn.height);
    for (let y = 0; y < drawn.height; y += 1) {
      for (let x = 0; x < drawn.width; x += 1) {
        const rgb = map.pixels[Math.floor(y / sheetScale) * map.width + Math.floor(x / sheetScale)];
        const grey = Math.round(0.299 * ((rgb >> 16) & 0xff) + 0.587 * ((rgb >> 8) & 0xff) + 0.114 * (rgb & 0xff));
        const i = (y * drawn.width + x) * 4;
        image.data[i] = image.data[i + 1] = image.data[i + 2] = grey;
        image.data[i + 3] = 255;
      }
    }
    drawn.getContext('2d').putImageData(image, 0, 0);
    return drawn;
  }

  function fillSheet(parts, key) {
    const first = element('div');
    first.className = 'sheet-map';
    first.append(element('h2', key ? 'Zelmor Map: answer key' : 'Zelmor Map: worksheet'));
    for (const line of ['Name:', 'Date:']) {
      const field = element('p', line);
      field.className = 'field';
      first.append(field);
    }
    first.append(element('p', 'Answer each question from the map. Tick one box for each question.'));
    first.append(sheetMap(parts.map));
    const second = element('ol');
    second.className = 'sheet-questions';
    for (const one of parts.questions) {
      const item = element('li');
      item.append(element('p', one.question));
      const row = element('p');
      row.className = 'options';
      for (const letter of ['a', 'b', 'c', 'd']) {
        const option = element('span');
        option.className = 'option';
        const box = element('span', key && letter === one.right ? 'X' : '');
        box.className = 'box';
        box.dataset.letter = letter;
        option.append(box, ' ' + letter + ') ' + (one.options[letter] || ''));
        row.append(option);
      }
      item.append(row);
      second.append(item);
    }
    sheet.replaceChildren(first, second);
  }

  async function printSheet(key) {
    if (sheetMaking) return;
    sheetMaking = sheetParts();
    let parts;
    try {
      parts = await sheetMaking;
    } catch (error) {
      say('The worksheet could not be made. ' + error.message);
      return;
    } finally {
      sheetMaking = null;
    }
    fillSheet(parts, key);
    sheet.hidden = false;
    document.body.classList.add('printing-sheet');
    window.print();
  }
  window.addEventListener('afterprint', () => {
    document.body.classList.remove('printing-sheet');
    sheet.hidden = true;
  });
  byId('worksheet').addEventListener('click', () => { printSheet(false); });
  byId('answer-key').addEventListener('click', () => { printSheet(true); });

  if (window.matchMedia('(any-pointer: coarse)').matches) showTouch();
  byId('panel').classList.remove('undecided');
  document.addEventListener('touchstart', showTouch, { once: true, passive: true });
  document.addEventListener('keydown', onKey);
  document.addEventListener('keyup', watchCapsLock);
  document.addEventListener('fullscreenchange', onFullScreenChange);
  touch.addEventListener('click', onButton);
  fullButton.addEventListener('click', () => { toggleFullScreen(); canvas.focus({ preventScroll: true }); });
  again.addEventListener('click', () => { start(); canvas.focus({ preventScroll: true }); });
  reload.addEventListener('click', () => { location.reload(); });
  printButton.addEventListener('click', () => { window.print(); });
  stage.addEventListener('pointerdown', () => canvas.focus({ preventScroll: true }));
  new ResizeObserver(layout).observe(stage);
  window.addEventListener('resize', layout);
  layout();
  canvas.focus({ preventScroll: true });
  start();
  // In a learning platform the platform serves the files: no worker.
  if (platform) return;
  // The service worker keeps the site for playing offline, where the
  // browser has service workers; the game plays the same without one.
  const workers = serviceWorkers();
  if (workers) {
    workers.addEventListener('controllerchange', handPicture);
    workers.addEventListener('message', onWorkerMessage);
    workers.startMessages();
    window.addEventListener('load', () => {
      workers.register('service-worker.js').catch(() => {});
    });
  }
}());
