// Run by both pages' scripts before the program (--pre-js): the browser's
// picture decoding (engine/render/web/BrowserPictures), and what a page can
// begin while its program still downloads and compiles: the game's page
// (index.html) asks for its audio output early (Module.pondraEarlyAudio, the
// rate), which the program then takes over.
//
// (Decoding the pictures as soon as the data is in, before the program
// runs, was tried: on a slow network and CPU it made the decoding itself
// slower by more than it gained.)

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
    // The blob stays while the page lives: an SVG picture is drawn anew at
    // every size asked for.
    var image = new Image();
    image.src = URL.createObjectURL(new Blob([bytes], {type: type}));
    image.decode().then(function() {
      if (image.naturalWidth > 0 && image.naturalHeight > 0) { entry.image = image; finish(""); }
      else finish("the picture has no size");
    }, function() { finish("the browser cannot decode it"); });
  });
  return p.pending;
};

(function() {
  // The audio output made now, while the network is the wait: making it
  // takes the page's thread a while. The program takes it over (a context
  // starts suspended until the first touch either way).
  if (Module.pondraEarlyAudio && !Module.pondraAudioContext) {
    var Context = window.AudioContext || window.webkitAudioContext;
    try { if (Context) Module.pondraAudioContext = new Context({sampleRate: Module.pondraEarlyAudio}); } catch (e) {}
  }

})();
