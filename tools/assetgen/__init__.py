"""Generators for every picture, sound and localized text of the game."""
