// The host's side of the page: one emulator element reused for every movie.
// Everything the host needs to know goes out through the web channel's host
// object (the engine delivers its answers through the page's global "qt", so
// that stays); the emulator gives a movie no access to the page's script.
"use strict";
(function () {
  let host = null;
  const queued = [];
  function call(name, ...args) {
    if (host) host[name](...args); else queued.push([name, args]);
  }
  const transport = window.qt && window.qt.webChannelTransport;
  // Nothing here makes peer connections; nothing else may either.
  for (const k of ["RTCPeerConnection", "webkitRTCPeerConnection", "RTCDataChannel", "WebSocket"]) {
    try { delete window[k]; } catch (e) { /* left as it is */ }
  }
  // The engine's fetch knows no scheme of ours: the emulator's loads of its
  // own code and of the movie go through a request that does. Any other
  // address fails here as it would with no network (the host refuses it too).
  const mimeOf = url => url.endsWith(".wasm") ? "application/wasm"
    : url.endsWith(".js") ? "text/javascript" : "application/octet-stream";
  window.fetch = function (input, init) {
    const asked = typeof input === "string" ? input : (input && input.url) || String(input);
    let url;
    try { url = new URL(asked, document.baseURI); } catch (e) { url = null; }
    if (!url || url.protocol !== "saver:" || (init && init.method && init.method !== "GET"))
      return Promise.reject(new TypeError("Failed to fetch"));
    return new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open("GET", url.href);
      xhr.responseType = "arraybuffer";
      xhr.onload = () => {
        const r = new Response(xhr.response, { status: 200, headers: { "Content-Type": mimeOf(url.pathname) } });
        Object.defineProperty(r, "url", { value: url.href });
        resolve(r);
      };
      xhr.onerror = () => reject(new TypeError("Failed to fetch"));
      xhr.send();
    });
  };

  new QWebChannel(transport, ch => {
    host = ch.objects.host;
    for (const [name, args] of queued.splice(0)) host[name](...args);
  });

  const marker = "#saver-frame# ";
  let player = null;
  let gen = 0;
  let wrapped = false;
  let lastFrame = -1;
  let stopped = false;
  let firstSeen = false;
  let endTimer = null;
  let menu = "off";

  function setState(s) { call("state", gen, s); }

  document.addEventListener("contextmenu", e => e.preventDefault(), true);

  function first() {
    if (firstSeen) return;
    firstSeen = true;
    call("first", gen);
  }

  function onTrace(msg) {
    if (!wrapped || typeof msg !== "string" || !msg.startsWith(marker)) return;
    const parts = msg.substring(marker.length).split(" ");
    const cur = parseInt(parts[0], 10), total = parseInt(parts[1], 10);
    if (!(cur >= 1) || !(total >= 1)) return;  // not loaded yet
    first();
    // A one-frame movie repeats its frame for ever: it never ends by itself.
    if (total > 1 && cur === lastFrame) {
      if (!stopped) { stopped = true; setState("stopped"); }
    } else if (stopped) {
      stopped = false;
      setState("playing");
    }
    lastFrame = cur;
  }

  function onMetadata() {
    if (warming) {
      warming = false;
      call("loaded");
      return;
    }
    const m = player.ruffle().metadata;
    if (!m) return;
    if (!wrapped) {
      call("size", gen, m.width, m.height);
      first();
      // No frame reports from AS3 movies: their length is frames over rate.
      clearTimeout(endTimer);
      if (m.numFrames > 1 && m.frameRate > 0) {
        const g = gen;
        endTimer = setTimeout(() => { if (g === gen && !stopped) { stopped = true; setState("stopped"); } },
                              m.numFrames / m.frameRate * 1000);
      }
    }
  }

  function ensurePlayer() {
    if (player) return player;
    player = window.RufflePlayer.newest().createPlayer();
    player.id = "movie";
    player.addEventListener("loadedmetadata", onMetadata);
    document.body.appendChild(player);
    return player;
  }

  window.saverLoad = function (g, url, wrapperBase64) {
    gen = g;
    wrapped = !!wrapperBase64;
    lastFrame = -1;
    stopped = false;
    firstSeen = false;
    clearTimeout(endTimer);
    const r = ensurePlayer().ruffle();
    const options = {
      autoplay: "on",
      contextMenu: menu,
      splashScreen: false,
      unmuteOverlay: "hidden",
      openUrlMode: "deny",
      allowFullscreen: false,
      letterbox: "on",
      warnOnUnsupportedContent: false,
      showSwfDownload: false,
      logLevel: "error",
      allowScriptAccess: false,
      socketProxy: [],
    };
    if (wrapped) {
      options.data = Uint8Array.from(atob(wrapperBase64), c => c.charCodeAt(0));
      options.swfFileName = "movie.swf";
    } else {
      options.url = url;
    }
    r.traceObserver = onTrace;
    setState("playing");
    r.load(options).then(() => { r.traceObserver = onTrace; })
      .catch(e => { if (g === gen) { stopped = true; call("error", g, String(e).replace(/\s+/g, " ")); setState("stopped"); } });
  };

  window.saverPlay = function () { if (player) player.ruffle().resume(); };
  window.saverStop = function () { if (player) player.ruffle().suspend(); clearTimeout(endTimer); };
  window.saverVolume = function (v) { if (player) player.ruffle().volume = v; };
  window.saverMenu = function (on) { menu = on ? "on" : "off"; };

  // Start-up: a blank movie makes the emulator compile its code now, so that
  // the first real movie starts as fast as any later one.
  let warming = false;
  window.saverWarm = function (blankBase64) {
    if (!window.RufflePlayer || typeof window.RufflePlayer.newest !== "function") {
      call("missing");
      return;
    }
    warming = true;
    ensurePlayer().ruffle().load({
      data: Uint8Array.from(atob(blankBase64), c => c.charCodeAt(0)),
      autoplay: "on", splashScreen: false, unmuteOverlay: "hidden", contextMenu: "off",
      warnOnUnsupportedContent: false, logLevel: "error",
      allowScriptAccess: false, socketProxy: [],
    }).catch(() => call("missing"));
  };
})();
