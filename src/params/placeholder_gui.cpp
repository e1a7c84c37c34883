// Replaced by the "Set Communication" window.
