# Game data entry 39: the catalogue's surcharge per place (as entry 30),
# added to the price of the refills (items 3 and 11) and the tonic (13):
# prices rise the further the road goes.
ints [0 1 2 2 3 4 5 6]
