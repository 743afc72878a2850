// Run by both pages' scripts before the program (--pre-js): the browser's
// picture decoding (engine/render/web/BrowserPictures), and what a page can
// begin while its program still downloads and compiles.
//
// A page may also have the pictures its first frame draws decoded as soon
// as the data is in (Module.pondraEarlyPictures, which picks them by path),
// while the program still downloads and compiles: the page's thread is idle
// then, and the program's own request finds them decoded or decoding.

// Decodes each path not seen before into an <img> of the page
// (Module.pondraPictures.images[path] = {image, error}); the program hears
// of each picture that ends (pondra_picture_done) and, when the last decode
// ends, of that (pondra_pictures_settled). With `spread`, the pictures are
// queued and begun a few at a time between the page's frames: beginning an
// SVG picture's decoding holds the page's thread for a millisecond or more.
// Returns the number still decoding or queued.
Module.pondraDecodePictures = function(paths, spread) {
  var p = Module.pondraPictures = Module.pondraPictures || {images: {}, pending: 0, failures: [], queue: [], pumping: false};
  var begin = function(path, entry) {
    var finish = function(error) {
      if (error) { entry.error = error; p.failures.push(path + ": " + error); }
      entry.done = true;
      // Before the program runs there is nobody to tell: it counts what is
      // still pending when it asks.
      if (!Module["calledRun"]) { --p.pending; return; }
      var size = lengthBytesUTF8(path) + 1, text = _malloc(size);
      stringToUTF8(path, text, size);
      --p.pending;
      Module["_pondra_picture_done"](text);
      _free(text);
      if (p.pending === 0) Module["_pondra_pictures_settled"]();
    };
    var bytes;
    try { bytes = FS.readFile(path); } catch (e) { Promise.resolve().then(function() { finish("cannot read the file"); }); return; }
    var lower = path.toLowerCase();
    var type = lower.endsWith(".svg") ? "image/svg+xml" : lower.endsWith(".png") ? "image/png" : "application/octet-stream";
    // The file's bytes stay with the image while the page lives: an SVG
    // picture is drawn anew at every size asked for. A data address, as
    // the pictures are small: making a blob's address for each took the
    // page's thread twice as long as the decoding itself.
    var binary = "";
    for (var i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    var image = new Image();
    image.src = "data:" + type + ";base64," + btoa(binary);
    image.decode().then(function() {
      if (image.naturalWidth > 0 && image.naturalHeight > 0) { entry.image = image; finish(""); }
      else finish("the picture has no size");
    }, function() { finish("the browser cannot decode it"); });
  };
  // The queue, begun for at most a few milliseconds a task.
  var pump = function() {
    var until = performance.now() + 4;
    while (p.queue.length && (performance.now() < until)) {
      var next = p.queue.shift();
      begin(next.path, next.entry);
    }
    if (p.queue.length) setTimeout(pump, 0);
    else p.pumping = false;
  };
  paths.forEach(function(path) {
    if (!path || p.images[path]) return;
    var entry = p.images[path] = {image: null, error: "", done: false};
    p.pending++;
    if (spread) p.queue.push({path: path, entry: entry});
    else begin(path, entry);
  });
  if (p.queue.length && !p.pumping) {
    p.pumping = true;
    setTimeout(pump, 0);
  }
  return p.pending;
};

(function() {
  var pick = Module.pondraEarlyPictures;
  var preRun = Module["preRun"];
  if (!pick || !preRun || typeof preRun.indexOf !== "function") return;
  // The data package's loader (above this script) makes its files in the
  // program's first step before main (its runWithFS, in Module.preRun),
  // after the WebAssembly has been instantiated. Run now instead, once the
  // rest of this script has defined the file system, it makes them as soon
  // as the package is in; a loader of another form is left as it is.
  Promise.resolve().then(function() {
    var step = preRun.filter(function(f) { return f && f.name === "runWithFS"; })[0];
    var remove = Module["removeRunDependency"];
    if (!step || Module["calledRun"] || typeof remove !== "function") return;
    preRun.splice(preRun.indexOf(step), 1);
    // Writing a file asks whether its bytes are the program's memory, which
    // does not exist yet: an empty view stands in until the program's own
    // replaces it.
    if (typeof HEAP8 === "undefined" || !HEAP8) HEAP8 = new Int8Array(0);
    Module["removeRunDependency"] = function(id) {
      remove(id);
      if (!/^datafile_/.test(id)) return;
      Module["removeRunDependency"] = remove;  // the package is in, its files made
      var paths = [];
      var walk = function(dir) {
        FS.readdir(dir).forEach(function(name) {
          if (name === "." || name === "..") return;
          var path = dir + "/" + name;
          if (FS.isDir(FS.stat(path).mode)) walk(path);
          else if (pick(path)) paths.push(path);
        });
      };
      try { walk("/assets"); } catch (e) {}
      // The program takes this list for the first frame's pictures rather
      // than walking the files itself before its start.
      Module.pondraEarlyPictureList = paths.slice();
      Module.pondraDecodePictures(paths);
    };
    step();
  });
})();

(function() {
  // The player's data folder lives in the browser's IndexedDB. A page may
  // open its database early (Module.pondraEarlyStorage: the name, the
  // version and store the file system's IDBFS uses, and the open request):
  // once open it is handed to IDBFS's own cache of databases, where mounting
  // the folder finds it. Where IDBFS wants another form, or opened its own
  // first, the early one is closed.
  var early = Module.pondraEarlyStorage;
  if (!early || !early.request) return;
  var give = function() {
    var db = early.request.result;
    if (!db) return;
    if (typeof IDBFS === "undefined" || !IDBFS.dbs || IDBFS.dbs[early.name] || IDBFS.DB_VERSION !== early.version ||
        IDBFS.DB_STORE_NAME !== early.store) {
      db.close();
      return;
    }
    IDBFS.dbs[early.name] = db;
  };
  var request = early.request;
  if (request.readyState === "done") Promise.resolve().then(function() { if (!request.error) give(); });
  else request.addEventListener("success", give);
})();
