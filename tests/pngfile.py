"""Pictures for the tests that compare what a window or a page shows with the simulator's
pictures: RGB pixels with their size, read from and written to PNG files, and a GIF clip's
frames read, with PIL (python3-pil)."""

import io

from PIL import Image


class PictureError(Exception):
    """A file that holds no picture, or not one of the size asked for."""


class Picture:
    """width x height RGB pixels, row by row, three bytes each, as `raw` bytes; `what` says
    where they came from, for messages."""

    def __init__(self, raw, what, width=180, height=None):
        height = width if height is None else height
        if len(raw) != width * height * 3:
            raise PictureError("%s: %d bytes, not %d x %d RGB" % (what, len(raw), width, height))
        self.raw, self.what, self.width, self.height = bytes(raw), what, width, height

    def __eq__(self, other):
        return (isinstance(other, Picture) and (self.width, self.height) ==
                (other.width, other.height) and self.raw == other.raw)

    def __ne__(self, other):
        return not self == other

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.raw[i:i + 3])

    def differences(self, other):
        """How many pixels differ, and the first of them as (x, y, ours, theirs); a picture
        of another size differs everywhere."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height, None
        count, first = 0, None
        for i in range(0, len(self.raw), 3):
            if self.raw[i:i + 3] != other.raw[i:i + 3]:
                count += 1
                if first is None:
                    x, y = (i // 3) % self.width, (i // 3) // self.width
                    first = (x, y, self.at(x, y), other.at(x, y))
        return count, first

    def scaled(self, factor, width=None, height=None):
        """The picture `factor` times as large, nearest-neighbour, centred on a black canvas
        of width x height (the scaled size itself by default)."""
        size_w, size_h = self.width * factor, self.height * factor
        width, height = width or size_w, height or size_h
        image = Image.new("RGB", (width, height))
        image.paste(self.image().resize((size_w, size_h), Image.NEAREST),
                    ((width - size_w) // 2, (height - size_h) // 2))
        return from_image(image, "%s scaled %d times" % (self.what, factor))

    def image(self):
        return Image.frombytes("RGB", (self.width, self.height), self.raw)

    def save(self, path):
        """Writes the picture as a PNG file, to look at."""
        self.image().save(path, "PNG")


def from_image(image, what):
    image = image.convert("RGB")
    return Picture(image.tobytes(), what, image.width, image.height)


def read_png(path, width=None, height=None):
    """The picture in the PNG file at `path`; with `width` (and `height`, else the same), it
    must be that large. Raises PictureError for a file that is not such a picture."""
    try:
        with Image.open(path) as image:
            if image.format != "PNG":
                raise PictureError("%s is not a PNG file" % path)
            picture = from_image(image, path)
    except OSError as error:
        raise PictureError("%s: %s" % (path, error))
    if width is not None:
        height = width if height is None else height
        if (picture.width, picture.height) != (width, height):
            raise PictureError("%s is %d x %d, not %d x %d"
                               % (path, picture.width, picture.height, width, height))
    return picture


def read_gif(path, scale=1):
    """The frames of the GIF file at `path` as PIL shows them, each `scale` times smaller than
    the file (one pixel for each scale x scale square), with how long each is shown: (frames,
    size, loop), where frames is a list of (Picture, milliseconds), size is the file's (width,
    height) and loop its loop count (0 for ever; None when it does not loop). Raises
    PictureError for a frame that is not made of scale x scale squares."""
    frames = []
    with Image.open(path) as gif:
        size, loop = gif.size, gif.info.get("loop")
        small_size = (size[0] // scale, size[1] // scale)
        for k in range(gif.n_frames):
            gif.seek(k)
            frame = gif.convert("RGB")
            if scale != 1:
                small = frame.resize(small_size, Image.NEAREST)
                if small.resize(size, Image.NEAREST).tobytes() != frame.tobytes():
                    raise PictureError("%s: frame %d is not made of %d x %d squares"
                                       % (path, k, scale, scale))
                frame = small
            frames.append((from_image(frame, "%s: frame %d" % (path, k)),
                           gif.info["duration"]))
    return frames, size, loop


def decode_png(data):
    """(width, height, rgb) of the bytes of a PNG file (alpha, if any, is dropped). Raises
    ValueError for anything that is not a PNG picture."""
    try:
        with Image.open(io.BytesIO(data)) as image:
            if image.format != "PNG":
                raise ValueError("not a PNG file")
            picture = from_image(image, "the PNG bytes")
    except OSError as error:
        raise ValueError(str(error))
    return picture.width, picture.height, picture.raw


def encode_png(width, height, rgb):
    """The bytes of an 8-bit RGB PNG of `rgb` (row by row, three bytes a pixel)."""
    out = io.BytesIO()
    Image.frombytes("RGB", (width, height), bytes(rgb)).save(out, "PNG")
    return out.getvalue()
