// Run by both pages' scripts before the program (--pre-js): the browser's
// picture decoding (engine/render/web/BrowserPictures), and what a page can
// begin while its program still downloads and compiles: the game's page
// (index.html) asks for its audio output early (Module.pondraEarlyAudio, the
// rate), which the program then takes over.
//
// A page may also have the pictures its first frame draws decoded as soon
// as the data is in (Module.pondraEarlyPictures, which picks them by path),
// while the program still downloads and compiles: the page's thread is idle
// then, and the program's own request finds them decoded or decoding.

// Decodes each path not seen before into an <img> of the page
// (Module.pondraPictures.images[path] = {image, error}); the program hears
// of it (pondra_pictures_settled) when the last decode ends. Returns the
// number still decoding.
Module.pondraDecodePictures = function(paths) {
  var p = Module.pondraPictures = Module.pondraPictures || {images: {}, pending: 0, failures: []};
  paths.forEach(function(path) {
    if (!path || p.images[path]) return;
    var entry = p.images[path] = {image: null, error: ""};
    p.pending++;
    var finish = function(error) {
      if (error) { entry.error = error; p.failures.push(path + ": " + error); }
      // Before the program runs there is nobody to tell: it counts what is
      // still pending when it asks.
      if (--p.pending === 0 && Module["calledRun"]) Module["_pondra_pictures_settled"]();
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
  });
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
      Module.pondraDecodePictures(paths);
    };
    step();
  });
})();

(function() {
  // The audio output made now, while the network is the wait: making it
  // takes the page's thread a while. The program takes it over (a context
  // starts suspended until the first touch either way).
  if (Module.pondraEarlyAudio && !Module.pondraAudioContext) {
    var Context = window.AudioContext || window.webkitAudioContext;
    try { if (Context) Module.pondraAudioContext = new Context({sampleRate: Module.pondraEarlyAudio}); } catch (e) {}
  }

})();
