"""The numpy view of every variant equals the C++ structs: the dtype's size
and field offsets, the section counts and the area's size, as sizeof and
offsetof give them in the build (layouts.json)."""
import json
import unittest

import support
import xelo


class LayoutTest(unittest.TestCase):
    def setUp(self):
        self.layouts = {(entry["sensor"], entry["code"]): entry
                        for entry in json.loads(support.LAYOUTS.read_text())}
        self.variants = [v for s in xelo.catalogue().sensors for v in s.variants]

    def test_every_variant_has_its_structs(self):
        self.assertEqual(sorted((v.sensor.name, v.code) for v in self.variants),
                         sorted(self.layouts))

    def test_dtype_and_sections_equal_the_structs(self):
        for variant in self.variants:
            with self.subTest(variant=variant):
                layout = self.layouts[(variant.sensor.name, variant.code)]
                members = {m["offset"]: m for m in layout["members"]}
                self.assertEqual(variant.dtype.itemsize, layout["sample_size"])
                self.assertEqual(variant.stride, layout["sample_size"])
                self.assertEqual(variant.size, layout["result_size"])
                self.assertEqual(variant.count_offset, layout["count_offsets"])
                self.assertEqual(variant.array_offset, [o + 2 for o in layout["count_offsets"]])
                for name in variant.dtype.names:
                    base, offset = variant.dtype.fields[name][:2]
                    member = members.get(offset)
                    self.assertIsNotNone(member, f"{name} at {offset} starts no member")
                    self.assertEqual(base.itemsize, member["size"], name)
                self.assertEqual(members[0]["name"], "kind")
                self.assertEqual(variant.dtype.fields["kind"][1], 0)
                self.assertEqual(variant.dtype.fields["time"][1], members[1]["offset"])
                self.assertEqual(members[1]["name"], "time")
                # Every member past the head is a catalogue field.
                covered = {variant.dtype.fields[f.name][1] for f in variant.fields}
                self.assertEqual(covered, set(members) - {0, 1})

    def test_field_types_read_little_endian(self):
        for variant in self.variants:
            for field in variant.fields:
                self.assertIn(field.dtype.str[0], ("<", "|"), (variant, field))


class RoleTest(unittest.TestCase):
    def test_every_statistic_names_a_value_of_its_variant(self):
        seen = set()
        for sensor in xelo.catalogue().sensors:
            for variant in sensor.variants:
                names = {f.name: f for f in variant.fields}
                for f in variant.fields:
                    with self.subTest(sensor=sensor.name, field=f.name):
                        self.assertIn(f.role, ("value", "standard_deviation", "median"))
                        seen.add(f.role)
                        if f.role == "value":
                            self.assertEqual(f.statistic_of, "")
                            continue
                        base = names.get(f.statistic_of)
                        self.assertIsNotNone(base, f"{f.name} is a statistic of no field")
                        self.assertEqual(base.role, "value")
                        self.assertEqual(base.repeat, f.repeat)
        self.assertEqual(seen, {"value", "standard_deviation", "median"})


class WordsTest(unittest.TestCase):
    def test_phase_and_mode_words(self):
        cat = xelo.catalogue()
        self.assertEqual(cat.phases, ["descent", "park", "deep_profile", "short_park", "ascent",
                                      "surface"])
        self.assertEqual(cat.modes, ["SS", "RW", "AM", "AM_SD", "AM_MD", "AM_SD_MD", "DW"])
        self.assertEqual(cat.decode_buffer_size, 2097152)

    def test_version_is_the_projects(self):
        cmake = (support.SOURCE / "CMakeLists.txt").read_text()
        self.assertIn(f"project(XELODecoder VERSION {xelo.__version__} ", cmake)
        self.assertEqual(xelo.catalogue().version, xelo.__version__)


if __name__ == "__main__":
    unittest.main()
