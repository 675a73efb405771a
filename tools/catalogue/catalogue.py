#!/usr/bin/python3
"""Write the catalogue data: content/manifest.json and content/authors.json.

Keys, titles, authors, forms, kinds and the library's order come from the
corpus tables (collection.tsv, sections.tsv); the blurbs, edition lines and
colours are ours and live below. Edition lines are written for the reader's
title page, which turns a leading "<Language> text" into "The original
<Language>", shows a line that says who made the edition ("Recorded by …",
"Retold by …", "Edited by …") as written, and prefixes anything else with
"Trans.": works written in English say so, collections name what their maker
did, and the one interpreted work (Black Hawk's) names its interpreter.

Usage: tools/catalogue/catalogue.py <corpus dir> <content dir>
"""
import colorsys
import csv
import json
import sys
from pathlib import Path

# Per section: base hue (degrees), saturation and lightness (0..1), and the hue
# step between neighbouring works. Each family stays deep enough for white text.
PALETTE = {
    "The Eastern Woodlands": (150, 0.38, 0.24, 7),   # forest green
    "The Plains & the West": (22, 0.46, 0.29, 3),    # sienna and red earth
    "Colonial America": (212, 0.24, 0.30, 3),        # pewter blue
    "Revolution & Founding": (354, 0.50, 0.29, 3),   # oxblood
    "Presidents": (224, 0.44, 0.28, 5),              # federal navy
    "The West": (186, 0.46, 0.23, 5),                # river teal
    "Slavery & Freedom": (292, 0.25, 0.28, 6),       # aubergine
    "Reform": (72, 0.34, 0.23, 6),                   # olive
    "Freemasonry": (36, 0.24, 0.22, 5),              # lodge umber
}

# key -> (edition line, short edition label, blurb)
WORKS = {
    "myths-of-the-cherokee": (
        "Recorded by James Mooney (1900)", "Mooney",
        "James Mooney spent years among the Eastern Band of Cherokee in North Carolina, "
        "writing down what their storytellers and medicine men remembered: how the world was "
        "made, how fire came to the people, the councils of the animals, and the wars and "
        "wanderings of the nation before removal."),
    "algonquin-legends-of-new-england": (
        "Collected by Charles G. Leland (1884)", "Leland",
        "Tales of the Micmac, Passamaquoddy and Penobscot, gathered by Charles Leland in Maine "
        "and the Maritimes. Their hero is Glooskap, who shapes the land, binds the Wind-Bird "
        "and outwits sorcerers and giants, the heart of a cycle of myth still told when "
        "Leland listened in the 1880s."),
    "stories-the-iroquois-tell": (
        "Retold by Mabel Powers (1917)", "Powers",
        "Mabel Powers, given a name by the Seneca, set down the stories she heard from Iroquois "
        "elders as they told them to children: why the partridge drums, how good and evil came "
        "to be, how Old Man Winter was driven back. The chiefs of the Six Nations wrote its "
        "foreword."),
    "ojibwe-indian-fairy-book": (
        "Recorded by Henry Rowe Schoolcraft; compiled by Cornelius Mathews (1856)", "Schoolcraft",
        "Ojibwe and Great Lakes legends first written down by Henry Rowe Schoolcraft, much of "
        "it through his Ojibwe wife, Jane Johnston, and retold here: Manabozho the trickster, "
        "the Red Swan, Osseo, son of the Evening Star, and Wunzh, who brought the people "
        "corn."),
    "lenape-and-their-legends": (
        "Edited by Daniel G. Brinton (1885)", "Brinton",
        "Daniel Brinton's study of the Lenape, or Delaware, the people who met William Penn: "
        "their towns, beliefs, language and history, with the Walam Olum, a migration chronicle "
        "he printed in full and translated, though most scholars now judge it a forgery."),
    "old-indian-legends": (
        "English text (1901)", "Original text",
        "Zitkala-Ša, a Yankton Dakota writer, retold in English the legends she had heard as a "
        "child on the plains, above all the tales of Iktomi, the trickster, so that the stories "
        "of her people could be read in their own spirit rather than an outsider's."),
    "american-indian-stories": (
        "English text (1921)", "Original text",
        "Zitkala-Ša's memories of a Dakota girlhood, of the missionary boarding school that cut "
        "her hair and her ties to home, and of the bitter years after, with stories and essays "
        "on Native rights. Few books show so plainly what assimilation cost."),
    "indian-boyhood": (
        "English text (1902)", "Original text",
        "Charles Eastman, born Ohiyesa, grew up a Santee Dakota boy in the woods of Manitoba "
        "before becoming a physician. Here he recalls that boyhood: the training of a hunter, "
        "the games and feasts, and the elders who taught him to watch and to listen."),
    "soul-of-the-indian": (
        "English text (1911)", "Original text",
        "Eastman's short account of the religious life of his people as he knew it before "
        "contact with white society: a silent, personal worship of the Great Mystery, with "
        "nothing of creed or church about it, written by a man at home in both worlds."),
    "myths-and-legends-of-the-sioux": (
        "Recorded by Marie L. McLaughlin (1916)", "McLaughlin",
        "Marie McLaughlin, of Dakota and Scottish descent, lived for decades at Standing Rock "
        "and wrote down these stories from the old people there: Unktomi the spider, the rabbit "
        "and the elk, the origin of the peace pipe and the legend of Standing Rock itself."),
    "blackfeet-indian-stories": (
        "Retold by George Bird Grinnell (1913)", "Grinnell",
        "George Bird Grinnell, naturalist and friend of the Blackfeet, retold their stories for "
        "young readers: Old Man, who made the world and blunders through it, Kut-o-yis the "
        "Blood Boy, the first medicine lodge, and the gift of the buffalo stone."),
    "zuni-folk-tales": (
        "Recorded by Frank Hamilton Cushing (1901)", "Cushing",
        "Frank Cushing lived at Zuñi Pueblo from 1879, learned the language and was made a "
        "member of the Bow priesthood. These tales, published after his death, keep the voices "
        "of the storytellers who spoke to him, Waíhusiwa chief among them."),
    "autobiography-of-black-hawk": (
        "Antoine LeClaire; edited by J. B. Patterson (1833; 1882 edition)", "LeClaire",
        "Dictated in 1833 by the Sauk war leader after his defeat and imprisonment, this is "
        "among the first Native American autobiographies published in the United States: his "
        "people's life on the Rock River, the treaty he never accepted, and the war of 1832."),
    "history-of-plymouth-plantation": (
        "English text of the manuscript (Massachusetts edition, 1898)", "Manuscript",
        "William Bradford, governor of Plymouth for some thirty years, tells the Pilgrims' "
        "story from their exile in Holland to the Mayflower, the first hard winter and the "
        "colony's growth. The manuscript vanished during the Revolution, turned up in London "
        "and came home to Massachusetts in 1897."),
    "day-of-doom": (
        "English text of the sixth edition (1715; reprinted 1867)", "Sixth edition",
        "Michael Wigglesworth's verse vision of the Last Judgment, in jogging ballad stanzas, "
        "was the first best-seller of New England: first printed in 1662 and read by Puritan "
        "households, and learned by their children, for a century after."),
    "rowlandson-captivity-narrative": (
        "English text (1682)", "Original text",
        "Taken in a raid on Lancaster during King Philip's War, Mary Rowlandson spent eleven "
        "weeks as a captive of the Narragansett, Nipmuc and Wampanoag. Her account, read as a "
        "lesson in providence, set the pattern for the American captivity narrative."),
    "wonders-of-the-invisible-world": (
        "English text, Library of Old Authors reprint (London, 1862)", "1862 reprint",
        "Cotton Mather's defence of the Salem witch trials, written in 1692 at the court's "
        "request, with the cases of those condemned, together with his father Increase "
        "Mather's further account. It shows the learning that lent the panic authority."),
    "journal-of-john-woolman": (
        "English text, introduction by Vida D. Scudder (1910)", "Everyman",
        "The inward life and travels of a Quaker tailor from New Jersey who, decades before the "
        "Revolution, refused to write bills of sale for slaves and walked from meeting to "
        "meeting persuading Friends to free them. Its plain, tender prose is still admired."),
    "letters-from-an-american-farmer": (
        "English text, edited by Warren Barton Blake (1912)", "Blake",
        "A French-born settler farming in New York writes as an American to an English friend: "
        "what the new land makes of the European poor, life on Nantucket and in Charleston, the "
        "war that broke his peace, and the famous question: what is the American?"),
    "the-scarlet-letter": (
        "English text, illustrated edition (Osgood, 1878)", "Illustrated",
        "Hawthorne's novel of Puritan Boston: Hester Prynne, made to wear the letter A for "
        "adultery, raises her daughter alone while the child's father, a revered minister, "
        "hides his guilt. A lasting study of sin, shame and the judgment of a community."),
    "twice-told-tales": (
        "English text (1837; enlarged 1842, 1851)", "Original text",
        "Hawthorne's first collection of stories, many set in the New England of the Puritans "
        "and the royal governors: The Minister's Black Veil, The Maypole of Merry Mount, "
        "Endicott and the Red Cross and the Legends of the Province House."),
    "declaration-of-independence": (
        "English text (1776)", "Original text",
        "The statement adopted by the Continental Congress on July 4, 1776, drafted chiefly by "
        "Thomas Jefferson: the rights of all men, the grievances against the king, and the "
        "resolve of thirteen colonies to stand as free and independent states."),
    "united-states-constitution": (
        "English text (1787)", "Original text",
        "The frame of government written at Philadelphia in the summer of 1787 and ratified by "
        "the states the next year: Congress, President and courts, the balance between them, "
        "and the amendments, beginning with the Bill of Rights, that followed."),
    "common-sense": (
        "English text (1776)", "Original text",
        "Thomas Paine's pamphlet of January 1776 argued in plain words for what many still "
        "feared to say: that America should break with the king and govern itself. It sold in "
        "the tens of thousands within months and turned talk of reconciliation to independence."),
    "the-american-crisis": (
        "English text, edited by Moncure Daniel Conway (1894)", "Conway",
        "The series of papers Paine wrote during the war, the first in December 1776, when the "
        "army was in retreat; Washington had it read to his troops. They argue, scold and "
        "encourage a people through eight years of war."),
    "the-federalist-papers": (
        "English text (1787–1788)", "Original text",
        "Eighty-five essays written under the name Publius by Alexander Hamilton, James Madison "
        "and John Jay to win New York's ratification of the Constitution, and still the first "
        "guide to what its framers meant by it: faction, federalism, the separation of powers."),
    "autobiography-of-franklin": (
        "English text, edited by Frank Woodworth Pine (1916)", "Pine",
        "Franklin's own account of his rise from runaway printer's apprentice to Philadelphia "
        "citizen of the world: his trade, his scheme for moral perfection, his public projects. "
        "It made the self-made American a type."),
    "adams-familiar-letters": (
        "English text, edited by Charles Francis Adams (1876)", "C. F. Adams",
        "The letters John and Abigail Adams wrote each other while he served in Congress and "
        "abroad and she kept the farm and the family at Braintree: the Revolution seen from "
        "inside a marriage, with war, smallpox and politics in every post."),
    "inaugural-addresses": (
        "English text (1789–2013)", "Inaugurals",
        "Every president's inaugural address from George Washington in 1789 to Barack Obama in "
        "2013: more than two centuries of the nation explaining itself as power changes hands, "
        "including Lincoln's second and Franklin Roosevelt's first."),
    "jefferson-memoir-and-letters-1": (
        "English text, edited by Thomas Jefferson Randolph (1829)", "Randolph",
        "The first volume of Jefferson's papers as his grandson published them: his "
        "autobiography, written at seventy-seven, with the drafting of the Declaration, then "
        "letters from the Revolution and from his first years in Paris, to 1786."),
    "jefferson-memoir-and-letters-2": (
        "English text, edited by Thomas Jefferson Randolph (1829)", "Randolph",
        "The second volume of Jefferson's letters, written from Paris between 1786 and 1789: "
        "the new Constitution seen from abroad, the trade and debts of the young republic, and "
        "the first days of the French Revolution."),
    "speeches-and-letters-of-lincoln": (
        "English text, edited by Merwin Roe (1907)", "Roe",
        "Lincoln in his own words, from his first appeal to the voters of Sangamon County to "
        "the last speech of his life: the House Divided, Cooper Union, the Gettysburg Address "
        "and the Second Inaugural, with letters that show the man at work."),
    "personal-memoirs-of-grant": (
        "English text (1885–1886)", "Original text",
        "Written against time as Grant was dying of cancer, to provide for his family, and "
        "finished days before his death: his youth, the Mexican War, and the Civil War campaigns "
        "from Fort Donelson to Appomattox, told plainly and without boasting."),
    "roosevelt-autobiography": (
        "English text (1913)", "Original text",
        "Theodore Roosevelt's own story, written after his presidency: a sickly boyhood, the "
        "ranch in Dakota, the police board of New York, the Rough Riders, and the fights over "
        "trusts, labor, conservation and the power of the office."),
    "journals-of-lewis-and-clark": (
        "English text of the journals (1804–1806)", "Journals",
        "The record of the expedition Jefferson sent up the Missouri and across the mountains to "
        "the Pacific and back, 1804 to 1806: rivers, plants and animals, weather, the nations "
        "they met, written day by day in the captains' own spelling."),
    "the-oregon-trail": (
        "English text (1849)", "Original text",
        "In 1846 a young Boston historian rode out from Missouri along the emigrant road and "
        "lived for weeks with a band of Oglala Lakota. His account of the prairie, the buffalo "
        "hunt and the overland travelers became a classic of the West."),
    "canyons-of-the-colorado": (
        "English text (1895)", "Original text",
        "John Wesley Powell, a one-armed veteran of Shiloh, led the first known expedition "
        "through the Grand Canyon in 1869, in wooden boats on an unmapped river. His account "
        "adds what later surveys taught him of the plateau's rocks and peoples."),
    "life-on-the-mississippi": (
        "English text (1883)", "Original text",
        "Mark Twain's book of the river: how he learned to pilot a steamboat before the war, "
        "reading the water like a book, and what he found when he came back twenty years later "
        "to a South and a river trade both changed."),
    "narrative-of-frederick-douglass": (
        "English text (1845)", "Original text",
        "Frederick Douglass's first account of his life in slavery in Maryland, of how he taught "
        "himself to read, fought the slave-breaker Covey and escaped to freedom. Its clarity and "
        "anger made it the most powerful narrative of the abolition movement."),
    "my-bondage-and-my-freedom": (
        "English text (1855)", "Original text",
        "Ten years after his Narrative, Douglass told his story again at greater length and with "
        "greater freedom, adding his years as an abolitionist lecturer and his break with "
        "Garrison, and reflecting on what slavery does to master and slave alike."),
    "incidents-of-a-slave-girl": (
        "English text, edited by L. Maria Child (1861)", "Child",
        "Harriet Jacobs, writing as Linda Brent, tells of the sexual threats she suffered in "
        "slavery in North Carolina and of the seven years she hid in a tiny attic crawl space "
        "before escaping north. A rare account of slavery by a woman, in her own words."),
    "twelve-years-a-slave": (
        "English text, edited by David Wilson (1853)", "Wilson",
        "Solomon Northup, a free Black man of New York, was kidnapped in Washington in 1841 and "
        "sold into slavery on the cotton and sugar plantations of Louisiana. His exact, "
        "unsparing account was written soon after his rescue in 1853."),
    "uncle-toms-cabin": (
        "English text (1852)", "Original text",
        "Harriet Beecher Stowe's novel of enslaved families torn apart by sale, of Eliza's "
        "flight across the ice and of Tom's faith unto death. It sold hundreds of thousands of "
        "copies within a year and turned many Northern readers against slavery."),
    "up-from-slavery": (
        "English text (1901)", "Original text",
        "Booker T. Washington, born enslaved in Virginia, tells how he worked his way through "
        "Hampton Institute and built Tuskegee from a shanty school. The book carries his creed "
        "of education, work and patience, which Du Bois would challenge."),
    "souls-of-black-folk": (
        "English text (1903)", "Original text",
        "W. E. B. Du Bois's essays on Black life after emancipation: the double consciousness of "
        "a people seen through others' eyes, the failures of Reconstruction, his quarrel with "
        "Booker T. Washington, and the sorrow songs. It announced the problem of the color line."),
    "walden-or-life-in-the-woods": (
        "English text (1854)", "Original text",
        "Thoreau's account of the two years he lived in a cabin he built at Walden Pond: what he "
        "spent, what he grew, what he read and saw through the seasons, and why most of the work "
        "and wants of his neighbors seemed to him needless."),
    "civil-disobedience": (
        "English text (1849)", "Original text",
        "Jailed for a night for refusing a tax that upheld slavery and the Mexican War, Thoreau "
        "argued that a citizen must not lend his hand to the wrong the state does. Tolstoy, "
        "Gandhi and King read this short essay."),
    "emerson-essays-first-series": (
        "English text (1841)", "Original text",
        "Twelve essays that set the terms of American Transcendentalism: Self-Reliance, the "
        "Over-Soul, Compensation, History, Circles. Emerson asks each reader to trust his own "
        "mind over custom and tradition."),
    "how-the-other-half-lives": (
        "English text (1890)", "Original text",
        "Jacob Riis, a police reporter and early photographer, took readers into the tenements "
        "of lower Manhattan: the crowding, the sweatshops, the children on the "
        "streets. The book stirred a generation of tenement reform."),
    "twenty-years-at-hull-house": (
        "English text (1910)", "Original text",
        "Jane Addams tells how she and Ellen Gates Starr opened a settlement house in a poor "
        "immigrant ward of Chicago in 1889, and what twenty years of living among their "
        "neighbors taught them about labor, children, and democracy."),
    "symbolism-of-freemasonry": (
        "English text (1869)", "Original text",
        "Albert Mackey, the leading Masonic scholar of his century, explains the lodge's symbols "
        "one by one: the temple of Solomon, the lost word, the point within a circle, light "
        "and darkness, and the ancient mysteries he held to be Masonry's kin."),
    "mysteries-of-free-masonry": (
        "English text of a later revised reprint (first published 1826)", "Reprint",
        "William Morgan's exposé of the rituals of the first three degrees, with higher degrees "
        "added by later editors. Morgan vanished in 1826 before it appeared, presumed murdered, "
        "and the outcry gave rise to the Anti-Masonic Party, the first third party in America."),
    "the-builders": (
        "English text (1914)", "Original text",
        "Joseph Fort Newton, a minister and Mason, wrote this history and meditation for the "
        "Grand Lodge of Iowa: the craft from the builders of antiquity through the medieval "
        "guilds to the modern lodge, and what he thought it meant."),
}

# The verse work is read line by line, without speaker labels; the one work
# cited by paragraph number gets its own reference system.
TEXT_EXTRAS = {
    "day-of-doom": {"noSpeakerLabels": True},
    "civil-disobedience": {"reference": {"label": "Paragraph", "abbr": "", "placeholder": "e.g. 1"}},
}


def typographic(text):
    """Apostrophes as in the edited works (the source strings use the plain key)."""
    return text.replace("'", "\u2019")


def hex_colour(hue, sat, light):
    r, g, b = colorsys.hls_to_rgb((hue % 360) / 360, light, sat)
    return "#{:02x}{:02x}{:02x}".format(round(r * 255), round(g * 255), round(b * 255))


def section_colours(section, count):
    hue, sat, light, step = PALETTE[section]
    colours = []
    for i in range(count):
        offset = i - (count - 1) / 2
        colours.append(hex_colour(hue + offset * step, sat, light + (0.02 if i % 2 else 0)))
    return colours


def read_tsv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def main():
    corpus, content = Path(sys.argv[1]), Path(sys.argv[2])
    rows = read_tsv(corpus / "collection.tsv")
    sections = read_tsv(corpus / "sections.tsv")
    missing = [row["key"] for row in rows if row["key"] not in WORKS]
    if missing:
        sys.exit(f"no catalogue text for {', '.join(missing)}")

    colours = {}
    for section in sections:
        keys = [row["key"] for row in rows if row["section"] == section["name"]]
        colours.update(zip(keys, section_colours(section["name"], len(keys))))

    books = []
    for row in rows:
        translator, short, blurb = (typographic(v) for v in WORKS[row["key"]])
        title = typographic(row["title"])
        meta = {"key": row["key"], "en": title, "color": colours[row["key"]],
                "author": row["author"], "form": row["form"], "kind": row["kind"], "blurb": blurb}
        text = {"title": title, "translator": translator, "lang": "eng", "short": short}
        text.update(TEXT_EXTRAS.get(row["key"], {}))
        books.append({"meta": meta, "text": text})
    manifest = {"type": "tolvar-manifest", "version": 1, "books": books}

    authors = {"sections": [{"name": s["name"], "authors": [a.strip() for a in s["authors"].split("|")]}
                            for s in sections] + [{"name": "Other", "authors": []}]}

    for name, data in (("manifest.json", manifest), ("authors.json", authors)):
        with open(content / name, "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
