// Keeps the engine library non-empty until its sources land.
