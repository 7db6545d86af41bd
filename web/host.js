// The page around the WebAssembly build: the device services the C++ adapters call
// (src/platform/web/), the canvas that draws one packed draw list per frame, pointer input, and
// the frame loop. window.pursuit is the hook the browser tests read.
"use strict";

const PursuitHost = (() => {
  // The user interface is laid out for a 1080 x 1920 portrait screen; the page scales it to fit.
  const REFERENCE = [1080, 1920];
  // Tiles and pictures kept decoded; past this the least recently drawn go.
  const IMAGE_CACHE_LIMIT = 256;
  // A tile that failed to load is asked for again after a second, then after twice as long as
  // the time before, up to this: a tile refused a moment ago (the server fetches only the tiles
  // near a game's play area, and the game may be a second old) comes soon, a missing one rarely.
  const FIRST_RETRY_MS = 1000;
  const RETRY_MS = 30000;
  // Answers larger than this are refused, as the native client refuses them.
  const MAX_BODY_BYTES = 16 * 1024 * 1024;
  // While the page is hidden browsers stop animation frames; the game goes on at this period
  // (browsers slow timers of hidden pages down to about this anyway) and draws nothing.
  const HIDDEN_FRAME_MS = 1000;
  // World pictures (assets/Sprites) are drawn at their own size: this many of their pixels
  // make one world unit (the circles that code scales to a size are 100 pixels wide).
  const PIXELS_PER_UNIT = 100;

  let module = null;
  let canvas = null;
  let ctx = null;
  let scale = 1;           // canvas pixels per engine pixel
  let logical = [...REFERENCE];
  let lastNumbers = new Float32Array(0);
  let lastStrings = [];
  const frameTimes = [];

  const store = {
    get(key) {
      try { return localStorage.getItem(key); } catch (e) { return null; }
    },
    set(key, value) {
      try { localStorage.setItem(key, value); } catch (e) { /* storage full or disabled */ }
    },
    remove(key) {
      try { localStorage.removeItem(key); } catch (e) { /* disabled */ }
    },
  };

  function randomUuid() {
    if (crypto.randomUUID) return crypto.randomUUID();
    const b = crypto.getRandomValues(new Uint8Array(16));
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    const h = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
    return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
  }

  function kept(key, make) {
    let v = store.get(key);
    if (!v) {
      v = make();
      store.set(key, v);
    }
    return v;
  }

  // ---- device ----
  let wakeLock = null;
  let wantAwake = false;
  // Set while the last request was refused (battery saver, no user gesture yet): asked again
  // on the next tap and when the page is shown again.
  let wakeRefused = false;
  async function takeWakeLock() {
    if (!wantAwake || wakeLock || !navigator.wakeLock || document.hidden) return;
    try {
      wakeLock = await navigator.wakeLock.request("screen");
      wakeRefused = false;
      wakeLock.addEventListener("release", () => { wakeLock = null; });
    } catch (e) { wakeRefused = true; }
  }
  const device = {
    name: () => kept("pursuit.deviceName",
                     () => "Player " + (1000 + crypto.getRandomValues(new Uint16Array(1))[0] % 9000)),
    id: () => kept("pursuit.deviceId", randomUuid),
    handheld: () => matchMedia("(pointer: coarse)").matches || navigator.maxTouchPoints > 0,
    platform() {
      const ua = navigator.userAgent;
      if (/Android/i.test(ua)) return 1;
      if (/iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1)) return 2;
      return 0;
    },
    decimalSeparator: () => (1.5).toLocaleString().charCodeAt(1) || 46,
    awakeRefused: () => wantAwake && (!navigator.wakeLock || wakeRefused),
    // Each return from being hidden, and how long that absence lasted (measured here, on the
    // wall clock: a phone with its screen off may run no frame at all meanwhile).
    timesShown: 0,
    awaySeconds: 0,
    hiddenAt: 0,
    vibrate() { if (navigator.vibrate) navigator.vibrate(300); },
    keepAwake(on) {
      wantAwake = on;
      if (on) takeWakeLock();
      else if (wakeLock) { wakeLock.release(); wakeLock = null; }
    },
    open(url) {
      if (/^https?:\/\//i.test(url)) window.open(url, "_blank", "noopener");
    },
    // The share sheet where the browser has one; else the clipboard. What happened is kept for
    // the page's own check: "shared", "copied", or why neither.
    shared: null,
    share(text) {
      const copy = () => {
        if (!navigator.clipboard) { this.shared = "no clipboard"; return; }
        navigator.clipboard.writeText(text).then(() => { this.shared = "copied"; },
                                                 (e) => { this.shared = `not copied: ${e.name}`; });
      };
      if (navigator.share) {
        navigator.share({ text }).then(() => { this.shared = "shared"; },
                                       // A cancelled sheet is the player's choice, not a failure.
                                       (e) => { if (e.name === "AbortError") this.shared = "cancelled"; else copy(); });
      } else {
        copy();
      }
    },
  };

  // ---- location: state 0 stopped, 1 waiting, 2 running, 3 failed, 4 refused ----
  const location = {
    state: 0, time: 0, latitude: 0, longitude: 0, altitude: 0, accuracy: 0, altitudeAccuracy: 0,
    watch: null,
    start() {
      if (this.watch !== null) return;
      if (!navigator.geolocation) { this.state = 3; return; }
      this.state = 1;
      this.watch = navigator.geolocation.watchPosition((p) => {
        const c = p.coords;
        Object.assign(this, {
          state: 2, time: p.timestamp / 1000, latitude: c.latitude, longitude: c.longitude,
          altitude: c.altitude || 0, accuracy: c.accuracy || 0, altitudeAccuracy: c.altitudeAccuracy || 0,
        });
      }, (e) => {
        if (e.code === e.PERMISSION_DENIED) this.state = 4;
        else if (this.state !== 2) this.state = 3;  // a late fix keeps the last one meanwhile
      }, { enableHighAccuracy: true, maximumAge: 0 });
    },
    stop() {
      if (this.watch !== null) navigator.geolocation.clearWatch(this.watch);
      this.watch = null;
      if (this.state !== 4) this.state = 0;
    },
    // A watch that was refused or failed is started afresh: the player may have allowed
    // location since (the permission's change event, or the page coming back into focus).
    retry() {
      if (this.watch === null || (this.state !== 3 && this.state !== 4)) return;
      navigator.geolocation.clearWatch(this.watch);
      this.watch = null;
      this.start();
    },
  };
  addEventListener("focus", () => location.retry());
  if (navigator.permissions && navigator.permissions.query) {
    navigator.permissions.query({ name: "geolocation" }).then((status) => {
      status.addEventListener("change", () => { if (status.state === "granted") location.retry(); });
    }, () => {});
  }

  // ---- compass ----
  const compass = {
    heading: 0,
    enabled: false,
    absoluteSeen: false,
    asked: false,
    onEvent(e, absolute) {
      if (typeof e.webkitCompassHeading === "number") {
        compass.heading = e.webkitCompassHeading;  // iOS: clockwise from north already
      } else if (e.alpha !== null && (absolute || e.absolute)) {
        compass.absoluteSeen = compass.absoluteSeen || absolute;
        compass.heading = (360 - e.alpha) % 360;
      }
    },
    enable(on) {
      if (on === this.enabled) return;
      this.enabled = on;
      if (on) {
        addEventListener("deviceorientationabsolute", absoluteHandler);
        addEventListener("deviceorientation", relativeHandler);
      } else {
        removeEventListener("deviceorientationabsolute", absoluteHandler);
        removeEventListener("deviceorientation", relativeHandler);
      }
    },
    // iOS hands out orientation only after asking, and asking needs a tap.
    askOnTap() {
      if (this.asked || typeof DeviceOrientationEvent === "undefined" ||
          typeof DeviceOrientationEvent.requestPermission !== "function") return;
      this.asked = true;
      DeviceOrientationEvent.requestPermission().catch(() => {});
    },
  };
  function absoluteHandler(e) { compass.onEvent(e, true); }
  function relativeHandler(e) { if (!compass.absoluteSeen) compass.onEvent(e, false); }

  // ---- preferences ----
  const prefs = {
    get: (key) => store.get("pursuit.pref." + key),
    set: (key, value) => store.set("pursuit.pref." + key, value),
    remove: (key) => store.remove("pursuit.pref." + key),
  };

  // ---- HTTP: outcome 1 success, 2 no answer, 3 error status, 4 answer cut short or too large ----
  const http = {
    calls: new Map(),
    done: [],
    send(id, r) {
      const controller = new AbortController();
      const call = { controller, timer: null, timedOut: false };
      this.calls.set(id, call);
      if (r.timeout > 0) {
        call.timer = setTimeout(() => { call.timedOut = true; controller.abort(); }, r.timeout * 1000);
      }
      const finish = (outcome, status, body, error) => {
        if (!this.calls.has(id)) return;  // cancelled: fires nothing
        clearTimeout(call.timer);
        this.calls.delete(id);
        this.done.push({ id, outcome, status, body, error });
      };
      const headers = new Headers();
      for (const [k, v] of r.headers) headers.append(k, v);
      const init = { method: r.method, headers, signal: controller.signal, cache: "no-store" };
      if (r.method !== "GET" && r.method !== "HEAD") init.body = r.body;
      fetch(r.url, init).then((res) => {
        const length = Number(res.headers.get("content-length") || 0);
        if (length > MAX_BODY_BYTES) {
          controller.abort();
          finish(4, res.status, "", `the answer is larger than ${MAX_BODY_BYTES} bytes`);
          return;
        }
        return res.arrayBuffer().then((buffer) => {
          if (buffer.byteLength > MAX_BODY_BYTES) {
            finish(4, res.status, "", `the answer is larger than ${MAX_BODY_BYTES} bytes`);
            return;
          }
          const body = new TextDecoder().decode(buffer);
          if (res.status >= 400) finish(3, res.status, body, `HTTP ${res.status} ${res.statusText}`.trim());
          else finish(1, res.status, body, "");
        }, (e) => finish(call.timedOut ? 2 : 4, res.status, "",
                         call.timedOut ? `timed out after ${r.timeout} s` : `the answer was cut short: ${e.message}`));
      }, (e) => finish(2, 0, "", call.timedOut ? `timed out after ${r.timeout} s` : `no answer: ${e.message}`));
    },
    cancel(id) {
      const call = this.calls.get(id);
      if (!call) return;
      this.calls.delete(id);
      clearTimeout(call.timer);
      call.controller.abort();
    },
    next() { return this.done.shift() || null; },
  };

  // ---- images: tiles and pictures, loaded once and kept in a bounded cache ----
  const images = new Map();
  let frameNumber = 0;
  function image(url) {
    let e = images.get(url);
    let failures = 0;
    if (e && e.failedAt) {
      const wait = Math.min(RETRY_MS, FIRST_RETRY_MS * 2 ** (e.failures - 1));
      if (performance.now() - e.failedAt > wait) {
        failures = e.failures;
        images.delete(url);
        e = null;
      }
    }
    if (!e) {
      if (images.size >= IMAGE_CACHE_LIMIT) evict();
      const img = new Image();
      e = { img, ready: false, failedAt: 0, failures, used: frameNumber, tinted: new Map() };
      img.onload = () => { e.ready = true; };
      img.onerror = () => { e.failedAt = performance.now(); e.failures += 1; };
      img.crossOrigin = "anonymous";
      img.src = url;
      images.set(url, e);
    }
    e.used = frameNumber;
    return e.ready ? e : null;
  }
  function evict() {
    const byAge = [...images.entries()].sort((a, b) => a[1].used - b[1].used);
    for (const [url, e] of byAge.slice(0, Math.max(1, images.size - IMAGE_CACHE_LIMIT / 2))) {
      if (e.used === frameNumber) break;
      images.delete(url);
    }
  }
  function picture(path) {
    return image("assets/" + path + ".svg");
  }
  // The picture multiplied by a colour (white parts take the colour), rasterised at about the
  // size it is drawn, made once each. Sizes go in steps of an eighth of an octave, so a zooming
  // camera reuses a few and a picture is never drawn from much more than its own pixels (which
  // a canvas without a graphics processor pays for on every frame).
  function bucket(pixels) {
    return Math.min(4096, Math.max(16, Math.ceil(2 ** (Math.ceil(Math.log2(Math.max(1, pixels)) * 8) / 8))));
  }
  function tinted(entry, r, g, b, drawnWidth, drawnHeight) {
    const w = bucket(drawnWidth), h = bucket(drawnHeight);
    const key = `${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)}@${w}x${h}`;
    let c = entry.tinted.get(key);
    if (!c) {
      const img = entry.img;
      c = document.createElement("canvas");
      c.width = w;
      c.height = h;
      const t = c.getContext("2d");
      t.drawImage(img, 0, 0, c.width, c.height);
      if (r < 0.999 || g < 0.999 || b < 0.999) {
        t.globalCompositeOperation = "multiply";
        t.fillStyle = `rgb(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)})`;
        t.fillRect(0, 0, c.width, c.height);
        t.globalCompositeOperation = "destination-in";
        t.drawImage(img, 0, 0, c.width, c.height);
      }
      if (entry.tinted.size > 32) entry.tinted.clear();
      entry.tinted.set(key, c);
    }
    return c;
  }

  // ---- canvas ----
  function rgba(n, i) {
    return `rgba(${Math.round(n[i] * 255)},${Math.round(n[i + 1] * 255)},${Math.round(n[i + 2] * 255)},${n[i + 3]})`;
  }
  function resize() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    scale = Math.min(w / REFERENCE[0], h / REFERENCE[1]);
    logical = [w / scale, h / scale];
  }
  const lineCache = new Map();
  function lines(text, size, width) {
    const key = `${size}|${width}|${text}`;
    let out = lineCache.get(key);
    if (out) return out;
    out = [];
    for (const paragraph of text.split("\n")) {
      let line = "";
      for (const word of paragraph.split(" ")) {
        const next = line ? line + " " + word : word;
        if (line && ctx.measureText(next).width > width) {
          out.push(line);
          line = word;
        } else {
          line = next;
        }
      }
      out.push(line);
    }
    if (lineCache.size > 512) lineCache.clear();
    lineCache.set(key, out);
    return out;
  }
  // The canvas's transform is set whole for each thing drawn (cheaper than save and restore):
  // `local` maps a picture's own pixels into engine pixels (y up) as
  // X = a px + c py + e, Y = b px + d py + f; the page's scale and flip are applied on top.
  function local(a, b, c, d, e, f) {
    ctx.setTransform(scale * a, -scale * b, scale * c, -scale * d, scale * e, canvas.height - scale * f);
  }
  function engineSpace() {
    ctx.setTransform(scale, 0, 0, -scale, 0, canvas.height);
  }
  let font = "";
  function drawText(text, x, y, w, h, size, color, fromLeft, outline) {
    const wanted = `${size}px system-ui, -apple-system, "Segoe UI", Roboto, sans-serif`;
    if (wanted !== font) ctx.font = font = wanted;
    ctx.fillStyle = color;
    ctx.textAlign = fromLeft ? "left" : "center";
    const rows = lines(text, size, w);
    const lineHeight = size * 1.2;
    const cx = fromLeft ? x : x + w / 2;
    const top = y + h / 2 + ((rows.length - 1) * lineHeight) / 2;
    local(1, 0, 0, -1, cx, top);
    if (outline) {
      ctx.strokeStyle = outline;
      ctx.lineWidth = size * 0.25;
      ctx.lineJoin = "round";
      for (let i = 0; i < rows.length; ++i) ctx.strokeText(rows[i], 0, i * lineHeight);
    }
    for (let i = 0; i < rows.length; ++i) ctx.fillText(rows[i], 0, i * lineHeight);
  }
  function draw(numbers, stringBytes) {
    ++frameNumber;
    lastNumbers = numbers.slice();
    lastStrings = new TextDecoder().decode(stringBytes).split("\0");
    const s = lastStrings;
    const n = numbers;
    ctx.globalAlpha = 1;
    ctx.textBaseline = "middle";
    ctx.font = font = "";
    for (let i = 0; i < n.length;) {
      switch (n[i]) {
        case 1:  // clear
          engineSpace();
          ctx.fillStyle = rgba(n, i + 1);
          ctx.fillRect(0, 0, logical[0], logical[1]);
          i += 5;
          break;
        case 2:  // rect
          engineSpace();
          ctx.fillStyle = rgba(n, i + 5);
          ctx.fillRect(n[i + 1], n[i + 2], n[i + 3], n[i + 4]);
          i += 9;
          break;
        case 3: {  // image
          const e = picture(s[n[i + 1]]);
          if (e) {
            const fill = n[i + 10];
            const src = tinted(e, n[i + 6], n[i + 7], n[i + 8], n[i + 4] * scale, n[i + 5] * scale);
            ctx.globalAlpha = n[i + 9];
            local(1, 0, 0, -1, n[i + 2], n[i + 3] + n[i + 5]);
            const sw = src.width * fill;
            if (sw > 0) ctx.drawImage(src, 0, 0, sw, src.height, 0, 0, n[i + 4] * fill, n[i + 5]);
            ctx.globalAlpha = 1;
          }
          i += 11;
          break;
        }
        case 4:  // text
          drawText(s[n[i + 1]], n[i + 2], n[i + 3], n[i + 4], n[i + 5], n[i + 6], rgba(n, i + 7), n[i + 11] === 1,
                   n[i + 15] > 0 ? rgba(n, i + 12) : null);
          i += 16;
          break;
        case 5: {  // sprite
          const e = picture(s[n[i + 1]]);
          if (e) {
            // A picture is as many world units wide as it has pixels over PIXELS_PER_UNIT.
            const w = (n[i + 4] * (e.img.naturalWidth || PIXELS_PER_UNIT)) / PIXELS_PER_UNIT;
            const h = (n[i + 5] * (e.img.naturalHeight || PIXELS_PER_UNIT)) / PIXELS_PER_UNIT;
            const turn = (n[i + 6] * Math.PI) / 180;
            const cos = Math.cos(turn), sin = Math.sin(turn);
            ctx.globalAlpha = n[i + 10];
            local(cos, sin, sin, -cos, n[i + 2], n[i + 3]);
            ctx.drawImage(tinted(e, n[i + 7], n[i + 8], n[i + 9], Math.abs(w) * scale, Math.abs(h) * scale), -w / 2, -h / 2, w, h);
            ctx.globalAlpha = 1;
          }
          i += 11;
          break;
        }
        case 6: {  // line
          const count = n[i + 1];
          const p = i + 11;
          engineSpace();
          const x0 = n[p], y0 = n[p + 1], x1 = n[p + 2 * count - 2], y1 = n[p + 2 * count - 1];
          const start = rgba(n, i + 3), end = rgba(n, i + 7);
          if (start === end || (x0 === x1 && y0 === y1)) {
            // A gradient between two points that coincide paints nothing: a path that ends where
            // it began (a loop, a player who stood still) would vanish.
            ctx.strokeStyle = start;
          } else {
            const g = ctx.createLinearGradient(x0, y0, x1, y1);
            g.addColorStop(0, start);
            g.addColorStop(1, end);
            ctx.strokeStyle = g;
          }
          ctx.lineWidth = n[i + 2];
          ctx.lineJoin = "round";
          ctx.lineCap = "round";
          ctx.beginPath();
          ctx.moveTo(n[p], n[p + 1]);
          for (let k = 1; k < count; ++k) ctx.lineTo(n[p + 2 * k], n[p + 2 * k + 1]);
          ctx.stroke();
          i = p + 2 * count;
          break;
        }
        case 7: {  // tile
          const e = image(s[n[i + 1]]);
          if (e) {
            const size = e.img.naturalWidth || 256;
            // A hair larger, so that neighbouring tiles leave no seam.
            const k = (1 + 1 / size) / size;
            local(n[i + 4] * k, n[i + 5] * k, n[i + 6] * k, n[i + 7] * k, n[i + 2], n[i + 3]);
            ctx.drawImage(e.img, 0, 0);
          }
          i += 8;
          break;
        }
        case 8: {  // cells: each row's dark runs as one rectangle
          const [x, y, w, h] = [n[i + 1], n[i + 2], n[i + 3], n[i + 4]];
          const columns = n[i + 9], rows = n[i + 10], p = i + 11;
          const cw = w / columns, ch = h / rows;
          engineSpace();
          ctx.fillStyle = rgba(n, i + 5);
          for (let row = 0; row < rows; ++row) {
            const top = y + h - (row + 1) * ch;
            for (let col = 0; col < columns;) {
              if (!n[p + row * columns + col]) { ++col; continue; }
              const start = col;
              while (col < columns && n[p + row * columns + col]) ++col;
              // A hair wider, so that neighbouring cells leave no seam.
              ctx.fillRect(x + start * cw, top - 0.02, (col - start) * cw + 0.02, ch + 0.04);
            }
          }
          i = p + rows * columns;
          break;
        }
        default:
          console.error("draw list: unknown command", n[i], "at", i);
          return;
      }
    }
  }
  // The last frame's draw list as records, for tests that check what was drawn.
  function decodedDrawList() {
    const n = lastNumbers, s = lastStrings, out = [];
    const color = (i) => [n[i], n[i + 1], n[i + 2], n[i + 3]];
    for (let i = 0; i < n.length;) {
      switch (n[i]) {
        case 1: out.push({ op: "clear", color: color(i + 1) }); i += 5; break;
        case 2: out.push({ op: "rect", rect: [...n.slice(i + 1, i + 5)], color: color(i + 5) }); i += 9; break;
        case 3: out.push({ op: "image", picture: s[n[i + 1]], rect: [...n.slice(i + 2, i + 6)], color: color(i + 6), fill: n[i + 10] }); i += 11; break;
        case 4: out.push({ op: "text", text: s[n[i + 1]], rect: [...n.slice(i + 2, i + 6)], size: n[i + 6], color: color(i + 7), outline: color(i + 12) }); i += 16; break;
        case 5: out.push({ op: "sprite", picture: s[n[i + 1]], at: [n[i + 2], n[i + 3]], size: [n[i + 4], n[i + 5]], turn: n[i + 6], color: color(i + 7) }); i += 11; break;
        case 6: {
          const count = n[i + 1];
          out.push({ op: "line", width: n[i + 2], start: color(i + 3), end: color(i + 7), points: [...n.slice(i + 11, i + 11 + 2 * count)] });
          i += 11 + 2 * count;
          break;
        }
        case 8: {
          const columns = n[i + 9], rows = n[i + 10];
          out.push({ op: "cells", rect: [...n.slice(i + 1, i + 5)], color: color(i + 5), columns, rows,
                     cells: [...n.slice(i + 11, i + 11 + rows * columns)].map((v) => v === 1) });
          i += 11 + rows * columns;
          break;
        }
        case 7: out.push({ op: "tile", url: s[n[i + 1]], corner: [n[i + 2], n[i + 3]], east: [n[i + 4], n[i + 5]], south: [n[i + 6], n[i + 7]] }); i += 8; break;
        default: return out;
      }
    }
    return out;
  }

  // ---- text entry over an input field ----
  const text = {
    input: null,
    open(x, y, w, h, value, mode) {
      const el = this.input;
      el.inputMode = mode;
      this.move(x, y, w, h);
      el.value = value;
      el.style.display = "block";
      el.focus();
      el.select();
    },
    move(x, y, w, h) {
      const el = this.input;
      const k = scale / (window.devicePixelRatio || 1);  // CSS pixels per engine pixel
      const r = canvas.getBoundingClientRect();  // centred when the window is wider than tall
      el.style.left = `${r.left + x * k}px`;
      el.style.top = `${r.top + (logical[1] - y - h) * k}px`;
      el.style.width = `${w * k}px`;
      el.style.height = `${h * k}px`;
      el.style.fontSize = `${Math.max(16, 40 * k)}px`;  // 16 px or more: iOS zooms in below
    },
    set(value) { if (this.input.value !== value) this.input.value = value; },
    close() {
      this.input.style.display = "none";
      if (document.activeElement === this.input) this.input.blur();
    },
  };
  function wireTextEntry(el) {
    text.input = el;
    const open = () => el.style.display === "block";
    el.addEventListener("input", () => withString(el.value, (p) => module._pursuit_text_changed(p)));
    el.addEventListener("keydown", (e) => {
      if (e.key === "Enter" && open()) {
        e.preventDefault();
        module._pursuit_text_ended(1);
      }
    });
    el.addEventListener("blur", () => { if (open()) module._pursuit_text_ended(0); });
  }
  function withString(value, use) {
    const p = module.allocateUTF8(value);
    try { use(p); } finally { module._free(p); }
  }

  // ---- pointers: several fingers, and the mouse wheel as a pinch ----
  function enginePoint(e) {
    const r = canvas.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    return [((e.clientX - r.left) * dpr) / scale, logical[1] - ((e.clientY - r.top) * dpr) / scale];
  }
  function wirePointers() {
    const send = (phase, e) => {
      const [x, y] = enginePoint(e);
      module._pursuit_pointer(phase, e.pointerId, x, y);
    };
    canvas.addEventListener("pointerdown", (e) => {
      canvas.setPointerCapture(e.pointerId);
      send(0, e);
      e.preventDefault();
    });
    canvas.addEventListener("pointermove", (e) => { if (e.buttons || e.pointerType === "touch") send(1, e); });
    canvas.addEventListener("pointerup", (e) => {
      compass.askOnTap();
      takeWakeLock();
      send(2, e);
    });
    canvas.addEventListener("pointercancel", (e) => send(3, e));
    // Two fingers either side of the mouse, spread or closed by the wheel, lifted when it rests.
    const PINCH_IDS = [1000001, 1000002];
    let pinch = null;
    canvas.addEventListener("wheel", (e) => {
      e.preventDefault();
      const [x, y] = enginePoint(e);
      if (!pinch) {
        pinch = { x, y, d: 200, timer: 0 };
        module._pursuit_pointer(0, PINCH_IDS[0], x - pinch.d, y);
        module._pursuit_pointer(0, PINCH_IDS[1], x + pinch.d, y);
      }
      pinch.d = Math.min(900, Math.max(20, pinch.d * Math.exp(-e.deltaY * 0.002)));
      module._pursuit_pointer(1, PINCH_IDS[0], pinch.x - pinch.d, pinch.y);
      module._pursuit_pointer(1, PINCH_IDS[1], pinch.x + pinch.d, pinch.y);
      clearTimeout(pinch.timer);
      pinch.timer = setTimeout(() => {
        module._pursuit_pointer(2, PINCH_IDS[0], pinch.x - pinch.d, pinch.y);
        module._pursuit_pointer(2, PINCH_IDS[1], pinch.x + pinch.d, pinch.y);
        pinch = null;
      }, 200);
    }, { passive: false });
  }

  // ---- the frame loop ----
  let hiddenTimer = 0;
  // One animation frame asked for at a time: a hidden page keeps the one it had pending and
  // runs it when shown again, alongside the one asked for then.
  let framePending = false;
  function nextFrame() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(frame);
  }
  function frame() {
    framePending = false;
    const t0 = performance.now();
    resize();
    module._pursuit_frame(1);
    frameTimes.push(performance.now() - t0);
    if (frameTimes.length > 600) frameTimes.shift();
    if (!document.hidden) nextFrame();
  }
  function onVisibility() {
    if (document.hidden) {
      if (!device.hiddenAt) device.hiddenAt = Date.now();
      if (!hiddenTimer) hiddenTimer = setInterval(() => module._pursuit_frame(0), HIDDEN_FRAME_MS);
    } else {
      clearInterval(hiddenTimer);
      hiddenTimer = 0;
      if (device.hiddenAt) {
        device.awaySeconds = (Date.now() - device.hiddenAt) / 1000;
        device.hiddenAt = 0;
        ++device.timesShown;
      }
      location.retry();
      takeWakeLock();
      nextFrame();
    }
  }

  function fail(message) {
    const status = document.getElementById("status");
    document.getElementById("progress").hidden = true;
    document.getElementById("message").textContent = message;
    status.style.display = "flex";
    console.error(message);
  }

  // The wasm with its progress shown, from its first bytes: the share received, and the size
  // the answer itself gives (compressed, when it comes compressed). Progress events count the
  // bytes as decoded and give no total for a compressed answer, so the share is reckoned
  // against the wasm's own size, which the build writes into the page. Emscripten's own fetch
  // reports nothing, so it gets the bytes.
  function download(url, bytes) {
    const bar = document.getElementById("progress");
    const message = document.getElementById("message");
    return new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open("GET", url);
      xhr.responseType = "arraybuffer";
      xhr.onprogress = (e) => {
        const share = Math.min(1, e.loaded / bytes);
        const sent = Number(xhr.getResponseHeader("Content-Length")) || bytes;
        bar.value = share;
        message.textContent = `Loading… ${Math.floor(share * 100)} % of ${Math.round(sent / 1024).toLocaleString("en")} KB`;
      };
      xhr.onload = () => (xhr.status === 200 ? resolve(xhr.response)
        : reject(new Error(`HTTP ${xhr.status} ${xhr.statusText}`.trim())));
      xhr.onerror = () => reject(new Error("no answer"));
      xhr.send();
    });
  }

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = url;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${url} did not load`));
      document.head.appendChild(script);
    });
  }

  // Where the browser lets a page hold its orientation (an installed page, fullscreen), upright;
  // elsewhere the page's notice asks the player to turn the phone.
  function holdUpright() {
    const o = screen.orientation;
    if (o && o.lock) o.lock("portrait").catch(() => {});
  }

  let startGame = null;
  // files: the names of the build's script and wasm, which change with their content, and the
  // wasm's size.
  async function boot(files) {
    canvas = document.getElementById("screen");
    ctx = canvas.getContext("2d", { alpha: false });
    resize();
    ctx.fillStyle = "#21262e";  // the page's colour behind the loader, not an opaque canvas's black
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    // All three at once: on a phone network the round trips cost more than the bytes.
    const wasm = download(files.wasm, files.wasmBytes);
    const script = loadScript(files.script);
    const settings = fetch("client.json", { cache: "no-cache" }).then((res) => {
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
      return res.text();
    });
    for (const p of [wasm, script]) p.catch(() => {});  // reported below, once the settings came
    let config;
    try {
      config = await settings;
    } catch (e) {
      fail(`The game's settings could not be loaded from this server (${e.message}).`);
      return;
    }
    try {
      const [wasmBinary] = await Promise.all([wasm, script]);
      module = await createPursuit({ wasmBinary });
    } catch (e) {
      fail(`The game could not be loaded from this server (${e.message}).`);
      return;
    }
    wireTextEntry(document.getElementById("entry"));
    wirePointers();
    const query = new URLSearchParams(window.location.search);
    const code = (query.get("join") || "").replace(/[^A-Za-z0-9-]/g, "").slice(0, 32);
    // A watch link names a game's code, or the id of a game that is over (36 characters).
    const watchKey = (query.get("watch") || "").replace(/[^A-Za-z0-9-]/g, "").slice(0, 36);
    startGame = (joinCode, watch = "") => {
      const args = [config, window.location.origin, window.location.host, joinCode, watch].map((v) => module.allocateUTF8(v));
      const error = module._pursuit_start(...args);
      args.forEach((p) => module._free(p));
      if (!error) return true;
      fail("Pursuit could not start: " + module.UTF8ToString(error));
      module._free(error);
      return false;
    };
    // A watcher's page fills any window: the watcher's map frames the play area on any shape.
    if (watchKey) document.body.classList.add("watching");
    resize();
    if (!startGame(code, watchKey)) return;
    document.getElementById("status").style.display = "none";
    addEventListener("resize", resize);
    document.addEventListener("visibilitychange", onVisibility);
    document.addEventListener("fullscreenchange", () => { if (document.fullscreenElement && !watchKey) holdUpright(); });
    if (!watchKey && matchMedia("(display-mode: fullscreen), (display-mode: standalone)").matches) holdUpright();
    nextFrame();
    window.pursuit.started = true;
  }

  window.pursuit = {
    started: false,
    // The same JSON Lines as the headless runner's dump.
    dump() {
      if (!module) return "";
      const p = module._pursuit_dump();
      const out = module.UTF8ToString(p);
      module._free(p);
      return out;
    },
    drawList: decodedDrawList,
    // Takes the running game down (the page stays, drawing its last frame).
    stop() {
      text.close();
      module._pursuit_stop();
    },
    // Takes the running game down and starts a fresh one on the same page.
    restart() {
      window.pursuit.stop();
      return startGame("");
    },
    // Main-thread milliseconds of the last frames (engine step, drawing, canvas calls).
    frameTimes: () => frameTimes.slice(),
    imageCacheSize: () => images.size,
    // Pictures (tiles too, with all) asked for that have neither arrived nor failed yet.
    imagesLoading: (all) => [...images.entries()]
      .filter(([url, e]) => !e.ready && !e.failedAt && (all || url.startsWith("assets/"))).length,
    // Tiles of the last frame whose last load failed: plain patches of the map until they come.
    tilesFailedInView: () => [...images.entries()]
      .filter(([url, e]) => e.failedAt && e.used === frameNumber && !url.startsWith("assets/")).length,
  };

  return { boot, device, location, compass, prefs, http, text, canvas: { size: () => logical, draw } };
})();
