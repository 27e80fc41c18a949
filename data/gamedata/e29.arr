# Game data entry 29: the item table, an int row per item id (0 to 33):
# name text, description text, group (0: owned bit id of ITEMS_A; 1: bit
# id - 13 of ITEMS_B; 2: bit id - 17 of ITEMS_C), icon frame of sprite 115,
# three effect icons (an icon animation and a badge animation of sprite 19
# each; -1 -1 none), price. Items 0 to 12 change the game state when bought,
# 3 and 11 are the refills, 13 to 16 are used from the journal, 17 to 33 are
# keepsakes.
list [
  ints [9600 9640 0 0 101 108 -1 -1 -1 -1 18]  # 0 Hobnail boots
  ints [9601 9641 0 1 100 109 -1 -1 -1 -1 30]  # 1 Oak meal chest
  ints [9602 9642 0 2 101 108 100 108 -1 -1 45]  # 2 Carrier's cart
  ints [9603 9643 0 3 100 108 104 108 -1 -1 6]  # 3 Sack of oatmeal
  ints [9604 9644 0 4 103 108 -1 -1 -1 -1 8]  # 4 Rowan charm
  ints [9605 9645 0 5 105 109 -1 -1 -1 -1 20]  # 5 Wool blankets
  ints [9606 9646 0 6 103 108 -1 -1 -1 -1 12]  # 6 Drover's almanac
  ints [9607 9647 0 7 101 108 104 109 -1 -1 50]  # 7 Fell pony
  ints [9608 9648 0 8 105 109 -1 -1 -1 -1 22]  # 8 Oilskin capes
  ints [9609 9649 0 9 103 108 -1 -1 -1 -1 25]  # 9 Weather glass
  ints [9610 9650 0 10 104 109 101 106 -1 -1 28]  # 10 Water casks
  ints [9611 9651 0 11 104 108 101 106 -1 -1 5]  # 11 Water and fodder
  ints [9612 9652 0 12 101 108 -1 -1 -1 -1 10]  # 12 Ash walking staffs
  ints [9613 9653 1 13 105 106 -1 -1 -1 -1 12]  # 13 Feverfew tonic
  ints [9614 9654 1 15 100 107 -1 -1 -1 -1 6]  # 14 Curing salt
  ints [9615 9655 1 16 104 107 -1 -1 -1 -1 7]  # 15 Hoof balm
  ints [9616 9656 1 17 101 107 -1 -1 -1 -1 9]  # 16 Shepherd's map
  ints [9617 9657 2 18 -1 -1 -1 -1 -1 -1 3]  # 17 Tarn pebble
  ints [9618 9658 2 19 -1 -1 -1 -1 -1 -1 5]  # 18 Heather honey
  ints [9619 9659 2 20 -1 -1 -1 -1 -1 -1 6]  # 19 Carved crook
  ints [9620 9660 2 21 -1 -1 -1 -1 -1 -1 4]  # 20 Millstone charm
  ints [9621 9661 2 22 -1 -1 -1 -1 -1 -1 5]  # 21 Raven quill
  ints [9622 9662 2 23 -1 -1 -1 -1 -1 -1 7]  # 22 Wool scarf
  ints [9623 9663 2 24 -1 -1 -1 -1 -1 -1 6]  # 23 Brass bell
  ints [9624 9664 2 25 -1 -1 -1 -1 -1 -1 3]  # 24 Clay whistle
  ints [9625 9665 2 26 -1 -1 -1 -1 -1 -1 9]  # 25 Copper kettle
  ints [9626 9666 2 27 -1 -1 -1 -1 -1 -1 8]  # 26 Pony figurine
  ints [9627 9667 2 28 -1 -1 -1 -1 -1 -1 9]  # 27 Lace collar
  ints [9628 9668 2 29 -1 -1 -1 -1 -1 -1 6]  # 28 Pewter mug
  ints [9629 9669 2 30 -1 -1 -1 -1 -1 -1 3]  # 29 Horn spoon
  ints [9630 9670 2 31 -1 -1 -1 -1 -1 -1 7]  # 30 Embroidered purse
  ints [9631 9671 2 32 -1 -1 -1 -1 -1 -1 4]  # 31 Painted egg
  ints [9632 9672 2 33 -1 -1 -1 -1 -1 -1 8]  # 32 Tin lantern
  ints [9633 9673 2 34 -1 -1 -1 -1 -1 -1 5]  # 33 Ferryman's token
]
