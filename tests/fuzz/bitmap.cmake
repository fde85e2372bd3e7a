# The closing picture's decoder, fed whole files from memory.
orb_fuzz_target(bitmap FuzzBitmap.cpp orb_vcl)
orb_fuzz_seeds(bitmap BitmapSeeds.cpp orb_test_bitmaps)
