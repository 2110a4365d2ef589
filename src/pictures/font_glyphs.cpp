// Placeholder for the baked glyphs.
