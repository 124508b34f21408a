"""The Python half of the example converter unit "points": a point in the
plane, which R holds as a list of class "point"."""


class Point(object):
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def __repr__(self):
        return "Point(%r, %r)" % (self.x, self.y)


def point_from_r(x, y):
    return Point(float(x), float(y))


def point_to_r(p):
    return [p.x, p.y]
