// The node twin finds its packed content beside its script, whatever the working directory. This runs
// before the module's own code (and its package loader), which keeps what is set here.
var Module = { locateFile: (file) => require('path').join(__dirname, file) };
